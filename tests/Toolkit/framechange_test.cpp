#include "toolkitfixture.h"

#include "Toolkit/framechange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
long long Covered(const std::vector<RenaiFrameRect>& rects)
{
    long long covered = 0;
    for (const RenaiFrameRect& r : rects)
        covered += static_cast<long long>(r.w) * r.h;
    return covered;
}

bool Holds(const RenaiFrameRect& r, float left, float top, float right, float bottom)
{
    return r.x <= left && r.y <= top && r.x + r.w >= right && r.y + r.h >= bottom;
}
}  // namespace

// The rectangles a frame draws: every changed area inside one of them, few of them, and the whole
// window where their pixels and passes would cost more than one pass over it.
TEST(FramePlanTest, DrawsFewRectanglesAroundTheChanges)
{
    struct Case
    {
        const char* what;
        RenaiFrameDamage damage;
        bool byArea;
        size_t rects;  // when drawn by area
    };
    // Sixteen areas apart, 88% of the window: their passes cost more than one over all of it.
    RenaiFrameDamage grid;
    for (int i = 0; i < 16; ++i)
    {
        const float x = 256.0f * (i % 4);
        const float y = 192.0f * (i / 4);
        grid.Add({x + 4, y + 4, x + 244, y + 184});
    }
    RenaiFrameDamage many;
    for (int i = 0; i < 40; ++i)
        many.Add({25.0f * i, 10.0f * i, 25.0f * i + 8.0f, 10.0f * i + 8.0f});
    const Case cases[] = {
        {"the whole window", RenaiFrameDamage{true, {{10, 10, 20, 20}}}, false, 0},
        {"nothing", RenaiFrameDamage{}, true, 0},
        {"one area, with a margin", RenaiFrameDamage{false, {{10.5f, 20.25f, 30, 40}}}, true, 1},
        {"two apart", RenaiFrameDamage{false, {{10, 10, 20, 20}, {500, 500, 510, 510}}}, true, 2},
        {"overlapping ones joined",
         RenaiFrameDamage{false, {{10, 10, 50, 50}, {40, 40, 90, 90}, {85, 0, 95, 12}}}, true, 1},
        {"outside the window dropped",
         RenaiFrameDamage{false, {{-50, -50, -10, -10}, {1100, 10, 1200, 20}, {10, 10, 20, 20}}},
         true, 1},
        {"most of the window in one pass", RenaiFrameDamage{false, {{0, 0, 1000, 600}}}, true, 1},
        {"three pictures side by side, 70% of the window",
         RenaiFrameDamage{false, {{0, 0, 300, 600}, {360, 0, 660, 600}, {720, 0, 1020, 600}}}, true,
         3},
        {"all of the window", RenaiFrameDamage{false, {{0, 0, 1024, 768}}}, false, 0},
        {"most of the window in sixteen passes", grid, false, 0},
        {"many small ones", many, true, 16},
    };
    for (const Case& c : cases)
    {
        std::vector<RenaiFrameRect> rects;
        EXPECT_EQ(RenaiPlanFrame(c.damage, 1024, 768, &rects), c.byArea) << c.what;
        if (!c.byArea)
            continue;
        EXPECT_EQ(rects.size(), c.rects) << c.what;
        // The areas' own rectangles (what the window is sent) and the rectangles drawn.
        std::vector<RenaiFrameRect> areaRects;
        RenaiFrameAreaRects(c.damage, 1024, 768, &areaRects);
        for (const auto* list : {&rects, &areaRects})
        {
            for (const RenaiFrameArea& area : c.damage.areas)
            {
                if (area.right <= 0 || area.left >= 1024)
                    continue;
                bool held = false;
                for (const RenaiFrameRect& r : *list)
                    held =
                        held ||
                        Holds(r, std::max(0.0f, area.left - 1), std::max(0.0f, area.top - 1),
                              std::min(1024.0f, area.right + 1), std::min(768.0f, area.bottom + 1));
                EXPECT_TRUE(held) << c.what << ": an area at " << area.left << "," << area.top;
            }
        }
        for (const RenaiFrameRect& a : areaRects)
        {
            bool drawn = false;
            for (const RenaiFrameRect& r : rects)
                drawn = drawn || Holds(r, a.x, a.y, a.x + a.w, a.y + a.h);
            EXPECT_TRUE(drawn) << c.what << ": an area's rectangle at " << a.x << "," << a.y
                               << " inside one drawn";
        }
        for (size_t i = 0; i < rects.size(); ++i)
        {
            const RenaiFrameRect& a = rects[i];
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= 1024 && a.y + a.h <= 768) << c.what;
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                const RenaiFrameRect& b = rects[j];
                EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
                             b.y < a.y + a.h)
                    << c.what << ": rectangles overlap";
            }
        }
    }
    std::vector<RenaiFrameRect> rects;
    ASSERT_TRUE(RenaiPlanFrame(many, 1024, 768, &rects));
    EXPECT_LT(Covered(rects), 1024 * 768 / 2) << "joined rectangles cover far less than the window";
}

// A frame's rectangles go to the window joined while a join adds fewer pixels than the copy it
// saves costs the display, and each by itself when they are apart (falling petals spread over the
// window): a box around them would send most of it.
TEST(FramePlanTest, CopiesJoinRectanglesWhereACopyCostsMore)
{
    struct Case
    {
        const char* what;
        std::vector<RenaiFrameRect> rects;
        size_t copies;
    };
    // Pairs of neighbours, each pair far from the others, down a diagonal of the window.
    const auto pairsOf = [](int count, int across, int down) {
        std::vector<RenaiFrameRect> pairs;
        for (int i = 0; i < count; ++i)
        {
            pairs.push_back({across * i, down * i, 20, 20});
            pairs.push_back({across * i + 30, down * i, 20, 20});
        }
        return pairs;
    };
    // Twenty squares of 60 pixels on a grid 200 pixels apart: far more than a copy between any two.
    std::vector<RenaiFrameRect> grid;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 5; ++column)
            grid.push_back({200 * column, 200 * row, 60, 60});
    }
    const Case cases[] = {
        {"none", {}, 0},
        {"one", {{10, 10, 30, 30}}, 1},
        {"two side by side", {{10, 10, 30, 30}, {44, 10, 30, 30}}, 1},
        {"two near, across a corner", {{100, 100, 40, 40}, {160, 130, 40, 40}}, 1},
        {"corners apart", {{0, 0, 20, 20}, {1000, 740, 24, 28}}, 2},
        {"spread over the window",
         {{0, 0, 20, 20}, {500, 300, 30, 30}, {900, 100, 20, 20}, {200, 700, 20, 20}},
         4},
        {"twelve in pairs, each pair one copy", pairsOf(6, 150, 120), 6},
        {"twenty in pairs, the pairs apart", pairsOf(10, 100, 70), 10},
        {"twenty apart, however many", grid, 20},
        // Their box is less than twice their pixels, but adds a hundred thousand.
        {"two large ones apart", {{0, 0, 300, 300}, {600, 0, 300, 300}}, 2},
        // Over half the window drawn, in a band at the top and one at the bottom: their box
        // would be all of it.
        {"half the window, never all of it", {{0, 0, 1024, 200}, {0, 560, 1024, 208}}, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<RenaiFrameRect> copies;
        RenaiPlanFrameCopies(c.rects, &copies);
        ASSERT_EQ(copies.size(), c.copies) << c.what;
        long long drawn = Covered(c.rects);
        EXPECT_LE(Covered(copies), 3 * drawn) << c.what << ": little more than the pixels drawn";
        for (const RenaiFrameRect& r : c.rects)
        {
            bool held = false;
            for (const RenaiFrameRect& copy : copies)
                held = held || Holds(copy, r.x, r.y, r.x + r.w, r.y + r.h);
            EXPECT_TRUE(held) << c.what << ": a rectangle at " << r.x << "," << r.y;
        }
    }
}

// Each kind of window change marks the pixels it can reach: the window's own area, its parent's
// for a move, the areas of windows under it that reach outside it, and the whole window where the
// change cannot say.
// A custom draw that marks its own changes is marked again where it appears, moves or goes
// without them; one drawn in the same place (once for each rectangle of a frame) is not.
TEST(FramePlanTest, CustomDrawsThatAppearMoveOrGoAreMarked)
{
    const RenaiFrameArea here{10, 10, 50, 50};
    const RenaiFrameArea there{60, 10, 100, 50};
    const auto areas = [] {
        std::vector<std::vector<float>> taken;
        for (const RenaiFrameArea& a : RenaiTakeFrameDamage().areas)
            taken.push_back({a.left, a.top, a.right, a.bottom});
        std::sort(taken.begin(), taken.end());
        return taken;
    };
    RenaiEndCustomDrawFrame();
    RenaiTakeFrameDamage();
    const std::vector<float> h{10, 10, 50, 50};
    const std::vector<float> t{60, 10, 100, 50};
    const struct
    {
        const char* what;
        std::vector<RenaiFrameArea> drawn;
        std::vector<std::vector<float>> marked;
    } frames[] = {
        {"appears", {here}, {h}},   {"stays, drawn twice", {here, here}, {}},
        {"moves", {there}, {h, t}}, {"stays", {there}, {}},
        {"goes", {}, {t}},          {"stays gone", {}, {}},
    };
    for (const auto& frame : frames)
    {
        for (const RenaiFrameArea& area : frame.drawn)
            RenaiNoteCustomDrawArea(area);
        RenaiEndCustomDrawFrame();
        EXPECT_EQ(areas(), frame.marked) << frame.what;
    }
}

TEST_F(ToolkitTest, WindowChangesMarkTheAreasTheyReach)
{
    RenaiWatchToolkitChanges();
    CEGUI::Window* parent = Create("DefaultWindow", "parent", myRoot_);
    parent->setArea(
        CEGUI::URect(cegui_absdim(100), cegui_absdim(100), cegui_absdim(300), cegui_absdim(200)));
    CEGUI::Window* child = Create("DefaultWindow", "child", parent);
    child->setArea(
        CEGUI::URect(cegui_absdim(10), cegui_absdim(10), cegui_absdim(60), cegui_absdim(40)));
    CEGUI::Window* outside = Create("DefaultWindow", "outside", parent);
    outside->setClippedByParent(false);
    outside->setArea(
        CEGUI::URect(cegui_absdim(400), cegui_absdim(0), cegui_absdim(450), cegui_absdim(20)));
    RenaiTakeFrameDamage();

    const auto holds = [](const RenaiFrameDamage& damage, float left, float top, float right,
                          float bottom) {
        for (const RenaiFrameArea& a : damage.areas)
        {
            if (a.left <= left && a.top <= top && a.right >= right && a.bottom >= bottom)
                return true;
        }
        return false;
    };

    child->setText("changed");
    RenaiFrameDamage damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 110, 110, 160, 140));
    EXPECT_FALSE(holds(damage, 100, 100, 300, 200)) << "no more than the window";

    child->setPosition(CEGUI::UVector2(cegui_absdim(20), cegui_absdim(30)));
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 100, 100, 300, 200)) << "a move marks the parent";

    parent->invalidate();
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 100, 100, 300, 200));
    EXPECT_TRUE(holds(damage, 500, 100, 550, 120)) << "a window under it outside it";

    outside->setPosition(CEGUI::UVector2(cegui_absdim(410), cegui_absdim(0)));
    EXPECT_TRUE(RenaiTakeFrameDamage().whole) << "its old place is not known";

    // Watched, a window's places are compared when the changes are taken: where it and the
    // windows under it were at the last take and where they are, through any number of moves.
    RenaiWatchWindowPlace(parent);
    RenaiWatchWindowPlace(parent);
    outside->setPosition(CEGUI::UVector2(cegui_absdim(440), cegui_absdim(0)));
    outside->setPosition(CEGUI::UVector2(cegui_absdim(420), cegui_absdim(0)));
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 510, 100, 560, 120)) << "where it was";
    EXPECT_TRUE(holds(damage, 520, 100, 570, 120)) << "where it is";
    EXPECT_FALSE(holds(damage, 540, 100, 590, 120)) << "a place never drawn";
    EXPECT_TRUE(RenaiTakeFrameDamage().IsEmpty()) << "nothing moved since";
    child->setPosition(CEGUI::UVector2(cegui_absdim(30), cegui_absdim(30)));
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 100, 100, 300, 200)) << "a window moved inside it marks its parent";
    parent->setPosition(CEGUI::UVector2(cegui_absdim(150), cegui_absdim(100)));
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 100, 100, 300, 200));
    EXPECT_TRUE(holds(damage, 150, 100, 350, 200));
    EXPECT_TRUE(holds(damage, 570, 100, 620, 120)) << "a window under it, moved with it";
    // Watches are counted; the last one marks the last move.
    RenaiUnwatchWindowPlace(parent);
    parent->setPosition(CEGUI::UVector2(cegui_absdim(100), cegui_absdim(100)));
    EXPECT_FALSE(RenaiTakeFrameDamage().whole);
    parent->setPosition(CEGUI::UVector2(cegui_absdim(120), cegui_absdim(100)));
    RenaiUnwatchWindowPlace(parent);
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 120, 100, 320, 200));
    outside->setPosition(CEGUI::UVector2(cegui_absdim(400), cegui_absdim(0)));
    EXPECT_TRUE(RenaiTakeFrameDamage().whole) << "no longer watched";

    // Wider than its parent's clip and slid inside it, a window covers the same area elsewhere.
    CEGUI::Window* wide = Create("DefaultWindow", "wide", parent);
    wide->setArea(
        CEGUI::URect(cegui_absdim(-100), cegui_absdim(0), cegui_absdim(400), cegui_absdim(100)));
    RenaiWatchWindowPlace(wide);
    RenaiTakeFrameDamage();
    wide->setPosition(CEGUI::UVector2(cegui_absdim(-70), cegui_absdim(0)));
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 120, 100, 320, 200));
    RenaiUnwatchWindowPlace(wide);
    CEGUI::WindowManager::getSingleton().destroyWindow(wide);
    RenaiTakeFrameDamage();

    // A watched window destroyed is forgotten.
    CEGUI::Window* gone = Create("DefaultWindow", "gone", myRoot_);
    RenaiWatchWindowPlace(gone);
    CEGUI::WindowManager::getSingleton().destroyWindow(gone);
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    EXPECT_TRUE(RenaiTakeFrameDamage().whole);
    RenaiUnwatchWindowPlace(gone);
    EXPECT_TRUE(RenaiTakeFrameDamage().IsEmpty());

    // A window off the screen (a panel slid away) shows nothing of its changes: they are
    // reported, with no area to draw.
    CEGUI::Window* away = Create("DefaultWindow", "away", myRoot_);
    away->setArea(
        CEGUI::URect(cegui_absdim(2000), cegui_absdim(10), cegui_absdim(2100), cegui_absdim(60)));
    RenaiTakeFrameDamage();
    for (const auto& change :
         std::vector<std::function<void()>>{[away] { away->hide(); }, [away] { away->show(); },
                                            [away] { away->setText("changed"); }})
    {
        change();
        damage = RenaiTakeFrameDamage();
        EXPECT_TRUE(damage.toolkitMarked);
        EXPECT_TRUE(damage.IsEmpty());
    }
    RenaiMarkFrameChanged({1, 2, 3, 4});
    EXPECT_FALSE(RenaiTakeFrameDamage().toolkitMarked) << "an area marked outside the toolkit";

    // A window taken out of its parent drew where nobody can say any more, unless it was hidden:
    // hiding it marked where it was.
    child->hide();
    damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    EXPECT_TRUE(holds(damage, 150, 130, 200, 160));
    parent->removeChild(child);
    EXPECT_FALSE(RenaiTakeFrameDamage().whole) << "a hidden window taken out";
    parent->addChild(child);
    child->show();
    RenaiTakeFrameDamage();
    parent->removeChild(child);
    EXPECT_TRUE(RenaiTakeFrameDamage().whole) << "a shown window taken out";
    parent->addChild(child);

    CEGUI::WindowManager::getSingleton().destroyWindow(child);
    EXPECT_TRUE(RenaiTakeFrameDamage().whole);

    RenaiMarkFrameChanged({1, 2, 3, 4});
    RenaiMarkFrameChanged();
    RenaiMarkFrameChanged({5, 6, 7, 8});
    damage = RenaiTakeFrameDamage();
    EXPECT_TRUE(damage.whole);
    EXPECT_TRUE(RenaiTakeFrameDamage().IsEmpty()) << "taking clears the marks";
}
