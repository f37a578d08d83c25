#include <gtest/gtest.h>

#include "Main/paperdollchanges.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {
constexpr float theWidth = 1024.0f;
constexpr float theHeight = 768.0f;
// The body: a picture of 3 x 2 squares, drawn texel for pixel with its top left at (512, 384).
constexpr int theColumns = 3, theRows = 2;
constexpr int theSide = RenaiPixelTiles::theSide;
constexpr float theLeft = 512.0f, theTop = 384.0f;

// One draw at the body's place. Squares row by row, rows apart by '/': the character is the
// square's sum; an upper-case letter is opaque, a lower-case one has clear pixels, a digit
// partly clear ones.
struct Layer
{
    int picture;
    const char* squares;
    float alpha = 1.0f;
    float scale = 1.0f;  // of the body's size, about its top left
};

std::shared_ptr<const RenaiPixelTiles> Tiles(const std::string& squares)
{
    auto tiles = std::make_shared<RenaiPixelTiles>();
    tiles->width = theColumns * theSide;
    tiles->height = theRows * theSide;
    for (char c : squares)
    {
        if (c == '/')
            continue;
        tiles->sums.push_back(static_cast<std::uint64_t>(c));
        RenaiPixelTiles::Box box;
        if (std::isupper(static_cast<unsigned char>(c)) == 0)
            box = {0, 0, theSide, theSide, std::isdigit(static_cast<unsigned char>(c)) != 0};
        tiles->seeThrough.push_back(box);
    }
    return tiles;
}

RenaiDrawRecord Draw(int picture, float left, float top, float width, float height,
                     float alpha = 1.0f)
{
    return {reinterpret_cast<const void*>(static_cast<std::uintptr_t>(picture)),
            0,
            true,
            left / theWidth,
            top / theHeight,
            width / theWidth,
            height / theHeight,
            0,
            0,
            0,
            0,
            alpha};
}

// Dolls are told apart by their addresses alone.
char theDoll, theOtherDoll;

RenaiDollDraws OneDoll(const std::vector<Layer>& layers)
{
    RenaiDollDraws frame;
    for (const Layer& layer : layers)
    {
        frame.draws.push_back(Draw(layer.picture, theLeft, theTop,
                                   theColumns * theSide * layer.scale,
                                   theRows * theSide * layer.scale, layer.alpha));
        frame.tiles.push_back(Tiles(layer.squares));
    }
    frame.dollEnds.emplace_back(&theDoll, frame.draws.size());
    return frame;
}

std::vector<RenaiFrameArea> Changes(const RenaiDollDraws& now, const RenaiDollDraws& last)
{
    std::vector<RenaiFrameArea> areas;
    RenaiDollDrawChanges(now, last, theWidth, theHeight, &areas);
    return areas;
}

::testing::AssertionResult Near(const RenaiFrameArea& got, const RenaiFrameArea& expected)
{
    const float off =
        std::max({std::fabs(got.left - expected.left), std::fabs(got.top - expected.top),
                  std::fabs(got.right - expected.right), std::fabs(got.bottom - expected.bottom)});
    if (off < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got.left << "," << got.top << " - " << got.right << "," << got.bottom
           << " instead of " << expected.left << "," << expected.top << " - " << expected.right
           << "," << expected.bottom;
}

bool Holds(const RenaiFrameArea& area, float x, float y)
{
    return area.left <= x && x < area.right && area.top <= y && y < area.bottom;
}

// The body's squares the areas reach into, as the squares are written above ('1' marked).
std::string MarkedSquares(const std::vector<RenaiFrameArea>& areas)
{
    std::string marked;
    for (int row = 0; row < theRows; ++row)
    {
        if (row > 0)
            marked += '/';
        for (int column = 0; column < theColumns; ++column)
        {
            const float x = theLeft + static_cast<float>(column * theSide + theSide / 2);
            const float y = theTop + static_cast<float>(row * theSide + theSide / 2);
            bool hit = false;
            for (const RenaiFrameArea& area : areas)
                hit = hit || Holds(area, x, y);
            marked += hit ? '1' : '0';
        }
    }
    return marked;
}
}  // namespace

// A doll's body layers compared square by square by what they show: a square is drawn again
// where what shows there differs, and only there (with a pixel around it that filtering mixes
// in); neighbouring squares go as one area.
TEST(PaperDollChanges, ABodyChangesOnlyInTheSquaresWhereWhatShowsDiffers)
{
    struct Case
    {
        const char* what;
        std::vector<Layer> last, now;
        const char* marked;
        size_t areas;
    };
    const Case cases[] = {
        {"another face, one square apart", {{1, "AAA/AAA"}}, {{2, "ABA/AAA"}}, "010/000", 1},
        {"two squares apart in a row, apart", {{1, "AAA/AAA"}}, {{2, "BAB/AAA"}}, "101/000", 2},
        {"a block of squares goes as one area", {{1, "AAA/AAA"}}, {{2, "ABB/ABB"}}, "011/011", 1},
        {"another picture with the same squares", {{1, "AAA/AAA"}}, {{2, "AAA/AAA"}}, "000/000", 0},
        {"the next frame laid over the body hides it where opaque",
         {{1, "AAA/AAA"}},
         {{1, "AAA/AAA"}, {2, "ABA/AAA"}},
         "010/000",
         1},
        {"a frame over the body that lets it through changes what shows",
         {{1, "AAA/AAA"}},
         {{1, "AAA/AAA"}, {2, "aAA/AAA"}},
         "100/000",
         1},
        {"the frame over the body taken away",
         {{1, "AAA/AAA"}, {2, "aAB/AAA"}},
         {{2, "aAB/AAA"}},
         "100/000",
         1},
        {"a picture laid over itself, clear pixels drawn texel for pixel",
         {{1, "aAA/AAA"}},
         {{1, "aAA/AAA"}, {1, "aAA/AAA"}},
         "000/000",
         0},
        {"a picture laid over itself, partly clear pixels",
         {{1, "1AA/AAA"}},
         {{1, "1AA/AAA"}, {1, "1AA/AAA"}},
         "100/000",
         1},
        // Drawn at half size from the body's top left, not a body layer: its last square lies over
        // the body's top middle one.
        {"a draw over the body changes only in its squares that differ",
         {{1, "AAA/AAA"}, {3, "AAA/AAA", 1.0f, 0.5f}},
         {{1, "AAA/AAA"}, {4, "AAA/AAB", 1.0f, 0.5f}},
         "010/000",
         1},
        {"a picture laid over itself at half opacity",
         {{1, "aAA/AAA", 0.5f}},
         {{1, "aAA/AAA", 0.5f}, {1, "aAA/AAA", 0.5f}},
         "111/111",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<RenaiFrameArea> areas = Changes(OneDoll(c.now), OneDoll(c.last));
        EXPECT_EQ(MarkedSquares(areas), c.marked);
        EXPECT_EQ(areas.size(), c.areas);
        for (const RenaiFrameArea& area : areas)
        {
            EXPECT_GT(area.left, theLeft - 1.01f);
            EXPECT_GT(area.top, theTop - 1.01f);
            EXPECT_LT(area.right, theLeft + theColumns * theSide + 1.01f);
            EXPECT_LT(area.bottom, theTop + theRows * theSide + 1.01f);
        }
    }

    // The square, with a pixel more on each side.
    const std::vector<RenaiFrameArea> one =
        Changes(OneDoll({{2, "ABA/AAA"}}), OneDoll({{1, "AAA/AAA"}}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(Near(one[0], {theLeft + theSide - 1, theTop - 1, theLeft + 2 * theSide + 1,
                              theTop + theSide + 1}));
}

// Draws that are not a body changing its pictures in place are drawn again where they were and
// where they are, whole.
TEST(PaperDollChanges, OtherChangesMarkTheWholeDrawsBeforeAndAfter)
{
    const RenaiFrameArea body{theLeft, theTop, theLeft + theColumns * theSide,
                              theTop + theRows * theSide};
    const RenaiDollDraws last = OneDoll({{1, "AAA/AAA"}});
    RenaiDollDraws moved = OneDoll({{1, "AAA/AAA"}});
    moved.draws[0].x += 10.0f / theWidth;
    RenaiDollDraws larger = OneDoll({{2, "AAA/AAA"}});
    auto tiles = std::make_shared<RenaiPixelTiles>(*larger.tiles[0]);
    tiles->width += 1;
    larger.tiles[0] = tiles;
    RenaiDollDraws unknown = OneDoll({{2, "ABA/AAA"}});
    unknown.tiles[0] = nullptr;
    RenaiDollDraws hidden = OneDoll({{1, "AAA/AAA"}});
    hidden.draws[0].visible = false;
    const RenaiDollDraws scaled = OneDoll({{2, "ABA/AAA", 1.0f, 2.0f}});

    const struct
    {
        const char* what;
        const RenaiDollDraws& now;
        RenaiFrameArea nowArea;
    } cases[] = {
        {"moved", moved, {body.left + 10, body.top, body.right + 10, body.bottom}},
        {"a picture of another size", larger, body},
        {"squares unknown", unknown, body},
        {"hidden", hidden, body},
        {"drawn larger",
         scaled,
         {body.left, body.top, body.left + 2 * (body.right - body.left),
          body.top + 2 * (body.bottom - body.top)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<RenaiFrameArea> areas = Changes(c.now, last);
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_TRUE(Near(areas[0], c.nowArea));
        EXPECT_TRUE(Near(areas[1], body));
    }
    EXPECT_TRUE(Changes(last, last).empty());
}

// A change of face with the doll's other draws over the body (its eyes, another doll): those are
// compared by their places; dolls drawn in another order are compared draw by draw.
TEST(PaperDollChanges, DrawsOverTheBodyAndOtherDollsAreComparedByPlace)
{
    // The body with its eyes over it, then another doll over both.
    const auto withOthers = [&](int picture, const char* face, float eyesLeft, float otherLeft) {
        RenaiDollDraws frame = OneDoll({{picture, face}});
        frame.draws.push_back(Draw(3, eyesLeft, theTop, 8, 8));
        frame.tiles.push_back(nullptr);
        frame.dollEnds[0].second = frame.draws.size();
        frame.draws.push_back(Draw(4, otherLeft, theTop + 4, 60, 40));
        frame.tiles.push_back(nullptr);
        frame.dollEnds.emplace_back(&theOtherDoll, frame.draws.size());
        return frame;
    };
    const RenaiDollDraws last = withOthers(1, "AAA/AAA", theLeft, theLeft - 4);

    // Only the face changes: its square alone.
    std::vector<RenaiFrameArea> areas =
        Changes(withOthers(2, "AAB/AAA", theLeft, theLeft - 4), last);
    EXPECT_EQ(MarkedSquares(areas), "001/000");
    EXPECT_EQ(areas.size(), 1u);

    // The eyes move and the other doll slides over the body as the face changes: their old and
    // new places too.
    areas = Changes(withOthers(2, "AAB/AAA", theLeft + 2, theLeft - 3), last);
    ASSERT_EQ(areas.size(), 5u);
    EXPECT_EQ(MarkedSquares(areas), "111/111") << "the other doll covers the body";
    EXPECT_TRUE(Near(areas[1], {theLeft + 2, theTop, theLeft + 10, theTop + 8}));
    EXPECT_TRUE(Near(areas[2], {theLeft, theTop, theLeft + 8, theTop + 8}));
    EXPECT_TRUE(Near(areas[3], {theLeft - 3, theTop + 4, theLeft + 57, theTop + 44}));
    EXPECT_TRUE(Near(areas[4], {theLeft - 4, theTop + 4, theLeft + 56, theTop + 44}));

    // The other doll drawn first: every draw that differs at its place in the list, whole.
    RenaiDollDraws behind;
    behind.draws = {last.draws[2], last.draws[0], last.draws[1]};
    behind.tiles = {last.tiles[2], last.tiles[0], last.tiles[1]};
    behind.dollEnds = {{&theOtherDoll, 1}, {&theDoll, 3}};
    areas = Changes(behind, last);
    ASSERT_EQ(areas.size(), 6u);
    EXPECT_TRUE(Near(areas[0], {theLeft - 4, theTop + 4, theLeft + 56, theTop + 44}));
    EXPECT_EQ(MarkedSquares(areas), "111/111");
}
