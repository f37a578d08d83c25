#include "Main/paperdollchanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void RenaiDollDraws::Clear()
{
    draws.clear();
    tiles.clear();
    dollEnds.clear();
}

namespace {
using TilesPtr = std::shared_ptr<const RenaiPixelTiles>;

// Whether the two draws put a picture at the same place in the same way: they differ only in the
// picture, or in its pixels.
bool SamePlace(const RenaiDrawRecord& a, const RenaiDrawRecord& b)
{
    return a.visible == b.visible && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           a.srcLeft == b.srcLeft && a.srcTop == b.srcTop && a.srcRight == b.srcRight &&
           a.srcBottom == b.srcBottom && a.alpha == b.alpha;
}

// Draws of one doll with the squares of their pictures.
struct DrawRun
{
    const RenaiDrawRecord* draws;
    const TilesPtr* tiles;
    size_t count;
};

// Collects the window areas draws cover, whole or in part.
class DamageMarker
{
public:
    DamageMarker(float width, float height, std::vector<RenaiFrameArea>* areas)
        : myWidth(width), myHeight(height), myAreas(areas)
    {}

    void Whole(const RenaiDrawRecord& draw) const
    {
        const float left = draw.w < 0 ? draw.x + draw.w : draw.x;
        const float top = draw.h < 0 ? draw.y + draw.h : draw.y;
        myAreas->push_back({left * myWidth, top * myHeight, (left + std::fabs(draw.w)) * myWidth,
                            (top + std::fabs(draw.h)) * myHeight});
    }

    // Part of a picture of that size, in its pixels, where the draw puts it; a pixel more on each
    // side, which filtering mixes in.
    void Part(const RenaiDrawRecord& draw, int pictureWidth, int pictureHeight,
              const RenaiPixelRect& part) const
    {
        const bool whole =
            draw.srcLeft == 0 && draw.srcTop == 0 && draw.srcRight == 0 && draw.srcBottom == 0;
        const float srcLeft = whole ? 0.0f : draw.srcLeft;
        const float srcTop = whole ? 0.0f : draw.srcTop;
        const float srcWidth =
            whole ? static_cast<float>(pictureWidth) : draw.srcRight - draw.srcLeft;
        const float srcHeight =
            whole ? static_cast<float>(pictureHeight) : draw.srcBottom - draw.srcTop;
        if (srcWidth == 0 || srcHeight == 0)
            return;
        const auto at = [](float from, float size, float src, float srcSize, int pixel) {
            return from + (static_cast<float>(pixel) - src) / srcSize * size;
        };
        const float x0 = at(draw.x, draw.w, srcLeft, srcWidth, part.left - 1);
        const float x1 = at(draw.x, draw.w, srcLeft, srcWidth, part.right + 1);
        const float y0 = at(draw.y, draw.h, srcTop, srcHeight, part.top - 1);
        const float y1 = at(draw.y, draw.h, srcTop, srcHeight, part.bottom + 1);
        myAreas->push_back({std::min(x0, x1) * myWidth, std::min(y0, y1) * myHeight,
                            std::max(x0, x1) * myWidth, std::max(y0, y1) * myHeight});
    }

    // Whether the draw puts the picture of those squares on whole pixels at its own size, each
    // pixel showing one texel as it is, unfiltered.
    bool ShowsTexelsAsTheyAre(const RenaiDrawRecord& draw, const RenaiPixelTiles& tiles) const
    {
        const auto whole = [](float pixels) {
            return std::fabs(pixels - std::round(pixels)) < 1e-3f;
        };
        return draw.srcLeft == 0 && draw.srcTop == 0 && draw.srcRight == 0 && draw.srcBottom == 0 &&
               std::fabs(draw.w * myWidth - tiles.width) < 1e-3f &&
               std::fabs(draw.h * myHeight - tiles.height) < 1e-3f && whole(draw.x * myWidth) &&
               whole(draw.y * myHeight);
    }

private:
    float myWidth;
    float myHeight;
    std::vector<RenaiFrameArea>* myAreas;  // not owned
};

// The pixels of a picture's square at that index, or the part of them in the box.
RenaiPixelRect SquareArea(const RenaiPixelTiles& tiles, size_t square,
                          const RenaiPixelTiles::Box* box = nullptr)
{
    const int side = RenaiPixelTiles::theSide;
    const size_t columns = static_cast<size_t>((tiles.width + side - 1) / side);
    const int left = static_cast<int>(square % columns) * side;
    const int top = static_cast<int>(square / columns) * side;
    if (box != nullptr)
        return {left + box->left, top + box->top, left + box->right, top + box->bottom};
    return {left, top, std::min(left + side, tiles.width), std::min(top + side, tiles.height)};
}

// Marks the parts of a picture's squares given (empty where nothing changed) where the draw puts
// it: along each row of squares, parts that meet side by side and span the same rows as one;
// down the rows, parts that meet and span the same columns as one.
void MarkSquares(const DamageMarker& marker, const RenaiDrawRecord& draw,
                 const RenaiPixelTiles& tiles, const std::vector<RenaiPixelRect>& parts)
{
    const int side = RenaiPixelTiles::theSide;
    const size_t columns = static_cast<size_t>((tiles.width + side - 1) / side);
    const size_t rows = columns == 0 ? 0 : parts.size() / columns;
    std::vector<RenaiPixelRect> open, row;
    for (size_t r = 0; r <= rows; ++r)
    {
        row.clear();
        for (size_t c = 0; r < rows && c < columns; ++c)
        {
            const RenaiPixelRect& part = parts[r * columns + c];
            if (part.IsEmpty())
                continue;
            if (!row.empty() && row.back().right == part.left && row.back().top == part.top &&
                row.back().bottom == part.bottom)
                row.back().right = part.right;
            else
                row.push_back(part);
        }
        for (const RenaiPixelRect& above : open)
        {
            const auto below = std::find_if(row.begin(), row.end(), [&above](const auto& part) {
                return part.left == above.left && part.right == above.right &&
                       part.top == above.bottom;
            });
            if (below != row.end())
                below->top = above.top;
            else
                marker.Part(draw, tiles.width, tiles.height, above);
        }
        std::swap(open, row);
    }
}

bool SameSize(const RenaiPixelTiles* a, const RenaiPixelTiles* b)
{
    return a != nullptr && b != nullptr && a->width == b->width && a->height == b->height &&
           a->sums.size() == b->sums.size() && a->seeThrough.size() == b->seeThrough.size();
}

// Draws compared by their places in the two runs. A pixel outside every area marked is drawn
// alike: at each place both draws cover it alike, or neither covers it.
void MarkByPlaceInRun(const DrawRun& now, const DrawRun& last, const DamageMarker& marker)
{
    const size_t common = std::min(now.count, last.count);
    for (size_t i = 0; i < common; ++i)
    {
        const RenaiDrawRecord& draw = now.draws[i];
        if (draw == last.draws[i])
            continue;
        const RenaiPixelTiles* tiles = now.tiles[i].get();
        const RenaiPixelTiles* lastTiles = last.tiles[i].get();
        if (SamePlace(draw, last.draws[i]) && SameSize(tiles, lastTiles))
        {
            std::vector<RenaiPixelRect> parts(tiles->sums.size());
            for (size_t square = 0; square < parts.size(); ++square)
            {
                if (tiles->sums[square] != lastTiles->sums[square])
                    parts[square] = SquareArea(*tiles, square);
            }
            MarkSquares(marker, draw, *tiles, parts);
            continue;
        }
        marker.Whole(draw);
        marker.Whole(last.draws[i]);
    }
    for (const DrawRun* run : {&now, &last})
    {
        for (size_t i = common; i < run->count; ++i)
            marker.Whole(run->draws[i]);
    }
}

// The leading draws of a run that put pictures of one size at the place of the first: a doll's
// body, alone or with the next frame of a change of face laid over it. Zero when the first does
// not show or its squares are unknown.
size_t BodyLayers(const DrawRun& run)
{
    if (run.count == 0 || !run.draws[0].visible || run.tiles[0] == nullptr)
        return 0;
    size_t layers = 1;
    while (layers < run.count && SamePlace(run.draws[layers], run.draws[0]) &&
           SameSize(run.tiles[layers].get(), run.tiles[0].get()))
        ++layers;
    return layers;
}

// What a square of stacked layers shows: the sums of the layers from the top down to the first
// that hides what lies under it (fully opaque, drawn at full opacity), and whether none does.
struct Stack
{
    std::vector<std::uint64_t> sums;
    bool seeThrough = true;

    void Take(const DrawRun& run, size_t layers, size_t square)
    {
        sums.clear();
        seeThrough = true;
        for (size_t layer = layers; layer-- > 0;)
        {
            const RenaiPixelTiles& tiles = *run.tiles[layer];
            sums.push_back(tiles.sums[square]);
            if (tiles.seeThrough[square].IsEmpty() && run.draws[layer].alpha >= 1.0f)
            {
                seeThrough = false;
                return;
            }
        }
    }
    bool operator==(const Stack& other) const
    {
        return seeThrough == other.seeThrough && sums == other.sums;
    }
    // Every layer of both is the same picture there.
    bool OnePicture(const Stack& other) const
    {
        const auto same = [this](std::uint64_t sum) { return sum == sums.front(); };
        return !sums.empty() && std::all_of(sums.begin(), sums.end(), same) &&
               std::all_of(other.sums.begin(), other.sums.end(), same);
    }
};

// A doll's draws compared: its body layers square by square by what they show, the draws over
// them by their places. False, with nothing marked, when the bodies lie elsewhere or differ in
// size.
bool MarkDollChange(const DrawRun& now, const DrawRun& last, const DamageMarker& marker)
{
    const size_t layers = BodyLayers(now);
    const size_t lastLayers = BodyLayers(last);
    if (layers == 0 || lastLayers == 0 || !SamePlace(now.draws[0], last.draws[0]) ||
        !SameSize(now.tiles[0].get(), last.tiles[0].get()))
        return false;
    const RenaiPixelTiles& tiles = *now.tiles[0];
    const bool fullOpacity = now.draws[0].alpha >= 1.0f;
    const bool texelsAsTheyAre = marker.ShowsTexelsAsTheyAre(now.draws[0], tiles);
    std::vector<RenaiPixelRect> parts(tiles.sums.size());
    Stack shown, lastShown;
    for (size_t square = 0; square < parts.size(); ++square)
    {
        shown.Take(now, layers, square);
        lastShown.Take(last, lastLayers, square);
        if (shown == lastShown)
            continue;
        // One picture laid once or more over itself changes only where it lets some light
        // through, and where filtering mixes that in; drawn texel for pixel, its clear pixels
        // let all light through however often it is laid, and only partly clear ones change.
        if (fullOpacity && shown.OnePicture(lastShown))
        {
            const RenaiPixelTiles::Box& box = now.tiles[layers - 1]->seeThrough[square];
            if (!texelsAsTheyAre || box.partial)
                parts[square] = SquareArea(tiles, square, &box);
            continue;
        }
        parts[square] = SquareArea(tiles, square);
    }
    MarkSquares(marker, now.draws[0], tiles, parts);
    MarkByPlaceInRun({now.draws + layers, now.tiles + layers, now.count - layers},
                     {last.draws + lastLayers, last.tiles + lastLayers, last.count - lastLayers},
                     marker);
    return true;
}

DrawRun WholeRun(const RenaiDollDraws& frame)
{
    return {frame.draws.data(), frame.tiles.data(), frame.draws.size()};
}
}  // namespace

void RenaiDollDrawChanges(const RenaiDollDraws& now, const RenaiDollDraws& last, float width,
                          float height, std::vector<RenaiFrameArea>* areas)
{
    if (now.draws == last.draws)
        return;
    const DamageMarker marker(width, height, areas);
    const auto sameDolls = [](const auto& a, const auto& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto& x, const auto& y) { return x.first == y.first; });
    };
    if (!sameDolls(now.dollEnds, last.dollEnds))
    {
        MarkByPlaceInRun(WholeRun(now), WholeRun(last), marker);
        return;
    }
    // Doll by doll, in the same order as before.
    size_t from = 0;
    size_t lastFrom = 0;
    for (size_t doll = 0; doll < now.dollEnds.size(); ++doll)
    {
        const size_t to = now.dollEnds[doll].second;
        const size_t lastTo = last.dollEnds[doll].second;
        const DrawRun nowRun{now.draws.data() + from, now.tiles.data() + from, to - from};
        const DrawRun lastRun{last.draws.data() + lastFrom, last.tiles.data() + lastFrom,
                              lastTo - lastFrom};
        if (!std::equal(nowRun.draws, nowRun.draws + nowRun.count, lastRun.draws,
                        lastRun.draws + lastRun.count) &&
            !MarkDollChange(nowRun, lastRun, marker))
            MarkByPlaceInRun(nowRun, lastRun, marker);
        from = to;
        lastFrom = lastTo;
    }
}
