#include "Main/paperdollmanager.h"

#include "Main/config.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/widgetpaperdoll.h"
#include "Toolkit/framechange.h"
#include "Utilities/assertion.h"

#include <algorithm>
#include <cmath>
#include <utility>

int RenaiPaperDollManager::GetPaperdollDatafileIndexFromId(std::uint32_t characterId)
{
    return RenaiPortraitDatafileIndex(characterId);
}

RenaiPaperDollManager::RenaiPaperDollManager()
{
    RegisterDestructor(10);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiPaperDollManager initialized.");
}

RenaiPaperDollManager::~RenaiPaperDollManager()
{
    for (auto& [key, doll] : myDolls)
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
    myDolls.clear();
    myDrawList.clear();
    myWaiting.clear();
    if (RenaiLogger* logger = RenaiLogger::GetSingleton())
        logger->Write(RENAI_LOG_INFO, "RenaiPaperDollManager deinitialized.");
}

void RenaiPaperDollManager::SetOutfit(std::uint32_t characterId, int outfit)
{
    const RenaiKey key{characterId, outfit};
    if (myDolls.find(key) == myDolls.end())
    {
        RenaiWidgetPaperDoll* doll = RenaiWidgetPaperDoll::CreatePaperDoll(characterId, outfit);
        myDolls[key] = doll;
        myDrawList.push_back(doll);
        myWaiting.emplace_back(doll, RenaiBusyHold(true));
    }
    myOutfits[characterId] = outfit;
}

void RenaiPaperDollManager::CmdSetCharacterOutfit(std::uint32_t characterId, int outfit)
{
    SetOutfit(characterId, outfit);
}

RenaiWidgetPaperDoll* RenaiPaperDollManager::GetPaperDoll(std::uint32_t characterId, int outfit)
{
    SetOutfit(characterId, outfit);
    const auto found = myDolls.find({characterId, outfit});
    if (found == myDolls.end())
    {
        RenaiLogger::GetSingleton()->Fatal("Could not get character.");
    }
    return found->second;
}

int RenaiPaperDollManager::GetOutfit(std::uint32_t characterId) const
{
    const auto found = myOutfits.find(characterId);
    return found != myOutfits.end() ? found->second : -1;
}

void RenaiPaperDollManager::Tick()
{
    // Erasing the entry releases its count.
    std::erase_if(myWaiting, [](const auto& waiting) { return !waiting.first->IsBusy(); });
    for (auto& [key, doll] : myDolls)
        doll->MsgTick();
}

void RenaiPaperDollManager::Draw()
{
    for (RenaiWidgetPaperDoll* doll : myDrawList)
        doll->Draw();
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

// The squares of a drawn picture. One about to show on the window is unpacked now, as its draw
// would do this frame, so that they are known when it next changes.
TilesPtr TilesOf(const RenaiDrawRecord& draw)
{
    const auto* image = static_cast<const RenaiImage*>(draw.image);
    const float left = std::min(draw.x, draw.x + draw.w);
    const float top = std::min(draw.y, draw.y + draw.h);
    if (draw.visible && left < 1.0f && top < 1.0f && left + std::fabs(draw.w) > 0.0f &&
        top + std::fabs(draw.h) > 0.0f)
        image->UnpackNow();
    return image->GetPixelTiles();
}

// Draws of one doll with the squares of their pictures.
struct DrawRun
{
    const RenaiDrawRecord* draws;
    const TilesPtr* tiles;
    size_t count;
};

// Marks the window areas draws cover, whole or in part.
class DamageMarker
{
public:
    DamageMarker()
        : myWidth(static_cast<float>(RenaiConfig::GetSingleton()->GetInt("ScreenWidth"))),
          myHeight(static_cast<float>(RenaiConfig::GetSingleton()->GetInt("ScreenHeight")))
    {}

    void Whole(const RenaiDrawRecord& draw) const
    {
        const float left = draw.w < 0 ? draw.x + draw.w : draw.x;
        const float top = draw.h < 0 ? draw.y + draw.h : draw.y;
        RenaiMarkFrameChanged({left * myWidth, top * myHeight, (left + std::fabs(draw.w)) * myWidth,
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
        RenaiMarkFrameChanged({std::min(x0, x1) * myWidth, std::min(y0, y1) * myHeight,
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
}  // namespace

bool RenaiPaperDollManager::TakeDrawsChanged()
{
    // Asked every frame: the buffers swap roles and keep their memory.
    myDraws.clear();
    myDollEnds.clear();
    RenaiRecordDraws(&myDraws);
    for (RenaiWidgetPaperDoll* doll : myDrawList)
    {
        doll->Draw();
        myDollEnds.emplace_back(doll, myDraws.size());
    }
    RenaiRecordDraws(nullptr);
    myTiles.clear();
    for (const RenaiDrawRecord& draw : myDraws)
        myTiles.push_back(TilesOf(draw));
    const bool changed = myDraws != myLastDraws;
    if (changed)
    {
        const DamageMarker marker;
        const auto sameDolls = [](const auto& a, const auto& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const auto& x, const auto& y) { return x.first == y.first; });
        };
        if (sameDolls(myDollEnds, myLastDollEnds))
        {
            // Doll by doll, in the same order as before.
            size_t from = 0;
            size_t lastFrom = 0;
            for (size_t doll = 0; doll < myDollEnds.size(); ++doll)
            {
                const size_t to = myDollEnds[doll].second;
                const size_t lastTo = myLastDollEnds[doll].second;
                const DrawRun now{myDraws.data() + from, myTiles.data() + from, to - from};
                const DrawRun last{myLastDraws.data() + lastFrom, myLastTiles.data() + lastFrom,
                                   lastTo - lastFrom};
                if (!std::equal(now.draws, now.draws + now.count, last.draws,
                                last.draws + last.count) &&
                    !MarkDollChange(now, last, marker))
                    MarkByPlaceInRun(now, last, marker);
                from = to;
                lastFrom = lastTo;
            }
        }
        else
        {
            MarkByPlaceInRun({myDraws.data(), myTiles.data(), myDraws.size()},
                             {myLastDraws.data(), myLastTiles.data(), myLastDraws.size()}, marker);
        }
    }
    std::swap(myDraws, myLastDraws);
    std::swap(myTiles, myLastTiles);
    std::swap(myDollEnds, myLastDollEnds);
    return changed;
}

bool RenaiPaperDollManager::CoverUnderPortraits()
{
    myPassDraws.clear();
    RenaiRecordDrawsQuietly(&myPassDraws);
    Draw();
    RenaiRecordDrawsQuietly(nullptr);
    RenaiConfig* config = RenaiConfig::GetSingleton();
    return RenaiCoverUnderOpaquePicture(myPassDraws, config->GetInt("ScreenWidth"),
                                        config->GetInt("ScreenHeight"));
}

bool RenaiPaperDollManager::IsMouthMoving()
{
    for (RenaiWidgetPaperDoll* doll : myDrawList)
    {
        if (doll->IsMouthMoving())
            return true;
    }
    return false;
}

void RenaiPaperDollManager::StopMouth()
{
    for (RenaiWidgetPaperDoll* doll : myDrawList)
        doll->StopMouth();
}

void RenaiPaperDollManager::Reset()
{
    // The waiting dolls' counts go with them: a reset never leaves the script held.
    myWaiting.clear();
    myDrawList.clear();
    for (auto& [key, doll] : myDolls)
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
    myDolls.clear();
}

std::list<RenaiWidgetPaperDoll*>::iterator RenaiPaperDollManager::FindDrawn(
    std::uint32_t characterId)
{
    const int outfit = GetOutfit(characterId);
    for (auto it = myDrawList.begin(); it != myDrawList.end(); ++it)
    {
        if ((*it)->GetCharacterId() == characterId && (*it)->GetOutfit() == outfit)
            return it;
    }
    RENAI_ASSERT(false);
    return myDrawList.end();
}

void RenaiPaperDollManager::Place(std::uint32_t characterId, std::uint32_t otherId, bool inFront)
{
    const auto moved = FindDrawn(characterId);
    RenaiWidgetPaperDoll* doll = *moved;
    myDrawList.erase(moved);
    auto other = FindDrawn(otherId);
    if (inFront)
        ++other;
    myDrawList.insert(other, doll);
}

void RenaiPaperDollManager::CmdPlaceInFrontOf(std::uint32_t characterId, std::uint32_t otherId)
{
    Place(characterId, otherId, true);
}

void RenaiPaperDollManager::CmdPlaceInBackOf(std::uint32_t characterId, std::uint32_t otherId)
{
    Place(characterId, otherId, false);
}

void RenaiPaperDollManager::EventBegin(std::uint32_t eventId)
{
    myDrawList.clear();
    for (auto& [key, doll] : myDolls)
        myDrawList.push_back(doll);
}

bool RenaiPaperDollManager::IsUnmet(RenaiWidgetPaperDoll* paperDoll)
{
    RENAI_ASSERT(paperDoll);
    const SerdesCharacter* character =
        RenaiEngine::GetSingleton()->GetCharacter(paperDoll->GetCharacterId());
    RENAI_ASSERT(character);
    return character->stats.hasMet == 0;
}

void RenaiPaperDollManager::EventEnd(std::uint32_t eventId)
{
    myDrawList.remove_if(IsUnmet);
    for (auto it = myDolls.begin(); it != myDolls.end();)
    {
        RenaiWidgetPaperDoll* doll = it->second;
        if (!IsUnmet(doll))
        {
            ++it;
            continue;
        }
        it = myDolls.erase(it);
        std::erase_if(myWaiting, [doll](const auto& waiting) { return waiting.first == doll; });
        RenaiWidgetPaperDoll::DestroyPaperDoll(doll);
    }
}
