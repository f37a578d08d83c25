// The town map on the real skin, layout, mask and sample story: the hit mask, unlocked places,
// walks and date walks, the avatar's facing, selection and the keys.
#include "widgetfixture.h"

#include "storyids.h"

#include "Main/engine.h"
#include "Main/widgetframe.h"
#include "Main/widgetmap.h"
#include "Main/widgetmovermanager.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cmath>
#include <memory>

using namespace story;

namespace {

constexpr int kSettle = 26;  // a 22-tick mover, its end and its composite's
constexpr float kPi = 3.14159265358979f;
// Place ids count from 1 while kMapUnlocks counts from 0: the school, 9, has its unlock variable
// at index 8.
constexpr int kSchool = 9, kHome = 8, kBeach = 3, kArcade = 2;

// Gives each test a new map on a newly loaded layout. The story's variables belong to the engine
// and outlast a test, so the unlocks are saved before the map is made and put back after it is
// gone.
class MapTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        myLayout = LoadMainWindowLayout();
        for (int i = 0; i < RenaiWidgetMap::thePlaceCount; ++i)
            mySaved[i] = Variable(kMapUnlocks[i]);
        myMap = std::make_unique<RenaiWidgetMap>(myLayout);
    }
    void TearDown() override
    {
        // The map goes first, so it is no longer there when the variables change back and the base
        // class tears down.
        myMap.reset();
        for (int i = 0; i < RenaiWidgetMap::thePlaceCount; ++i)
            SetVariable(kMapUnlocks[i], mySaved[i]);
        SetVariable(kSelectedLocation, 0);
        WidgetTest::TearDown();
    }

    // Replaces the whole set of unlocked places: all are locked first, then the ids given are
    // opened. It must run before the map is shown in a test that depends on the set.
    void Unlock(std::initializer_list<int> places)
    {
        for (int i = 0; i < RenaiWidgetMap::thePlaceCount; ++i)
            SetVariable(kMapUnlocks[i], 0);
        for (int id : places)
            SetVariable(kMapUnlocks[id - 1], 1);
    }
    // Advances time as a frame would: the movers go first, so the map's own Tick sees the
    // positions of the same tick.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            TickMovers();
            myMap->Tick();
        }
    }
    // The selection mode is set before Show, because Show already acts on it, as the selection
    // test's last part checks. The steps then let the zoom finish.
    void Open(bool selection = false)
    {
        myMap->SetSelection(selection);
        myMap->Show(nullptr, nullptr);
        Step(kSettle);
    }
    void Key(unsigned scanCode) { SendKey(*myMap, scanCode); }
    // In screen pixels, as GetMaskID and MovePointer take them, and from the unclipped area, so a
    // parent's edge does not shift the centre.
    static CEGUI::Vector2f Centre(const CEGUI::Window* window)
    {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        return {area.left() + area.getWidth() / 2, area.top() + area.getHeight() / 2};
    }
    // The avatar's centre in the map's fractions.
    CEGUI::Vector2f AvatarCentre() const
    {
        const CEGUI::Window* a = myMap->GetAvatar();
        return {getRelativeXPosition(a) + getRelativeWidth(a) / 2,
                getRelativeYPosition(a) + getRelativeHeight(a) / 2};
    }
    // In the same fractions as AvatarCentre, so the two can be compared directly.
    CEGUI::Vector2f PlaceCentre(int id) const
    {
        const CEGUI::Window* p = myMap->GetPlace(id);
        return {getRelativeXPosition(p) + getRelativeWidth(p) / 2,
                getRelativeYPosition(p) + getRelativeHeight(p) / 2};
    }

    CEGUI::Window* myLayout = nullptr;
    std::unique_ptr<RenaiWidgetMap> myMap;
    int16_t mySaved[RenaiWidgetMap::thePlaceCount] = {};
};

TEST_F(MapTest, TheMaskFindsOnlyVisiblePlacesOutsideTheList)
{
    ASSERT_TRUE(myMap->HasMask());
    Unlock({kSchool, kHome});
    Open();
    CEGUI::Window* map = myMap->GetFrame().GetBody();
    const CEGUI::Rectf area = map->getUnclippedOuterRect().get();
    struct Case
    {
        const char* what;
        CEGUI::Vector2f point;
        int place;
    };
    // A result of 0 stands for no place. The arcade's point lies on a place that exists but is
    // locked, and the last two points lie just outside the map's edges.
    const Case cases[] = {
        {"school (third row: the mask's rows run top first)", Centre(myMap->GetPlace(kSchool)),
         kSchool},
        {"home", Centre(myMap->GetPlace(kHome)), kHome},
        {"a locked place", Centre(myMap->GetPlace(kArcade)), 0},
        {"between places", {area.left() + 2, area.top() + 2}, 0},
        {"over the list", Centre(findWindow(map, "list")), 0},
        {"left of the map", {area.left() - 5, area.top() + 50}, 0},
        {"below the map", {area.left() + 50, area.bottom() + 1}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(myMap->GetMaskID(c.point), c.place) << c.what;

    // Only unlocked places are listed, in place order from the top.
    CEGUI::Window* home = myMap->GetEntry(kHome);
    CEGUI::Window* school = myMap->GetEntry(kSchool);
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(myMap->GetEntry(kArcade)->isVisible());
    EXPECT_NEAR(getRelativeYPosition(home), 0.0f, 1e-4);
    // Entries are stacked without gaps: home, 8, is at the top and school, 9, starts one entry's
    // height below, though Unlock was given them the other way round.
    EXPECT_NEAR(getRelativeYPosition(school), getRelativeHeight(home), 1e-4);

    // Moving over a place highlights it and its entry.
    const CEGUI::Vector2f over = Centre(myMap->GetPlace(kSchool));
    RenaiWidgetFrame::MovePointer(over.d_x, over.d_y);
    Step(kSettle);
    EXPECT_NEAR(myMap->GetPlace(kSchool)->getAlpha(), 1.0f, 1e-4);
    EXPECT_TRUE(isButtonHovering(school));
    // The same point as the "between places" case above, so the pointer is still on the map but
    // over no place.
    RenaiWidgetFrame::MovePointer(area.left() + 2, area.top() + 2);
    Step(kSettle);
    EXPECT_NEAR(myMap->GetPlace(kSchool)->getAlpha(), 0.0f, 1e-4);
    // A jump from the place straight out of the map takes the highlight off too.
    RenaiWidgetFrame::MovePointer(over.d_x, over.d_y);
    Step(kSettle);
    ASSERT_NEAR(myMap->GetPlace(kSchool)->getAlpha(), 1.0f, 1e-4);
    // The pointer lands 20 pixels below the map without touching a free spot on it first, so the
    // map gets no move of its own that could end the highlight.
    RenaiWidgetFrame::MovePointer(over.d_x, area.bottom() + 20);
    Step(kSettle);
    EXPECT_NEAR(myMap->GetPlace(kSchool)->getAlpha(), 0.0f, 1e-4);
    EXPECT_FALSE(isButtonHovering(school));
}

TEST_F(MapTest, AWalkTakesItsStepsFromTheDistance)
{
    Unlock({kSchool, kHome});
    Open();
    CEGUI::Window* avatar = myMap->GetAvatar();
    const CEGUI::Vector2f target = PlaceCentre(kSchool);
    // 0.45 straight left of the school: three steps.
    const float w = getRelativeWidth(avatar), h = getRelativeHeight(avatar);
    // The position set is the top left corner, so half the avatar's size comes off to put its
    // centre 0.45 left of the school's, at the same height.
    setRelativePosition(avatar, target.d_x - 0.45f - w / 2, target.d_y - h / 2);
    avatar->show();
    // The event is fired at the entry directly, so the pointer's place and the double click rule
    // play no part.
    fireMouseEvent(myMap->GetEntry(kSchool), CEGUI::Window::EventMouseButtonUp);
    ASSERT_TRUE(myMap->IsWalking());
    EXPECT_EQ(myMap->GetDirection(), 3);  // east
    EXPECT_TRUE(EngineBusy());
    // -1 means not seen yet. The loop ends on arrival or after 80 ticks, and a value still at -1
    // fails the checks below.
    int grown = -1, arrived = -1;
    for (int tick = 1; tick <= 80 && arrived < 0; ++tick)
    {
        Step();
        const CEGUI::Vector2f at = AvatarCentre();
        if (grown < 0 && std::fabs(getRelativeHeight(avatar) - 0.11f) < 1e-3)
            grown = tick;
        if (std::fabs(at.d_x - target.d_x) < 1e-4 && std::fabs(at.d_y - target.d_y) < 1e-4)
            arrived = tick;
    }
    // A step takes 22 ticks. The avatar reaches its full height of 0.11 at the end of the first,
    // and arrives after three: 3 x 22 = 66.
    EXPECT_NEAR(grown, 22, 2);
    EXPECT_NEAR(arrived, 66, 2);
    Step(kSettle);
    EXPECT_FALSE(myMap->IsWalking());
    EXPECT_FALSE(EngineBusy());
    EXPECT_EQ(myMap->GetDirection(), 0);
    // Clicking where the avatar stands does nothing.
    fireMouseEvent(myMap->GetEntry(kSchool), CEGUI::Window::EventMouseButtonUp);
    EXPECT_FALSE(myMap->IsWalking());
}

TEST_F(MapTest, ADateWalkOpensWalksSlowerShrinksAndCloses)
{
    Unlock({kSchool, kHome});
    // From home to school: 0.6 of the map, three steps, half as slow again.
    myMap->DateWalk(kSchool, kHome);
    CEGUI::Window* avatar = myMap->GetAvatar();
    // Each is the first tick at which that stage was seen, and each stage is only looked for once
    // an earlier one has been found.
    int start = -1, grown = -1, shrinking = -1, hidden = -1, closed = -1;
    float largest = 0;
    for (int tick = 1; tick <= 250 && closed < 0; ++tick)
    {
        Step();
        // The engine has to stay busy at every tick for as long as the map is on screen, so the
        // story cannot run on during the walk.
        ASSERT_TRUE(EngineBusy() || !myMap->IsVisible()) << tick;
        const float height = getRelativeHeight(avatar);
        if (start < 0 && avatar->isVisible())
            start = tick;
        if (start >= 0 && grown < 0 && std::fabs(height - 0.11f) < 1e-3)
            grown = tick;
        // The height is compared with the largest of the earlier ticks, which is why largest is
        // updated only afterwards; the margin keeps rounding from passing as shrinking.
        if (grown >= 0 && shrinking < 0 && height < largest - 1e-4)
            shrinking = tick;
        largest = std::max(largest, height);
        if (start >= 0 && hidden < 0 && !avatar->isVisible())
        {
            hidden = tick;
            // The avatar shrinks to 0.3 of its full height, 0.033 of the map, and is hidden at the
            // school's centre.
            EXPECT_NEAR(height, 0.3f * 0.11f, 1e-3);
            const CEGUI::Vector2f at = AvatarCentre(), school = PlaceCentre(kSchool);
            EXPECT_NEAR(at.d_x, school.d_x, 1e-3);
            EXPECT_NEAR(at.d_y, school.d_y, 1e-3);
        }
        if (start >= 0 && !myMap->IsVisible())
            closed = tick;
    }
    // The checks below measure from start, the tick the avatar appeared, so the time the map takes
    // to open does not count.
    ASSERT_GT(start, 0);
    // A step here takes 22 x 1.5 = 33 ticks: growing fills the first, shrinking begins with the
    // third at 66, and the walk ends at 99.
    EXPECT_NEAR(grown - start, 33, 4);
    EXPECT_NEAR(shrinking - start, 66, 3);
    EXPECT_NEAR(hidden - start, 99, 3);
    // 22 ticks after the arrival the map zooms out.
    EXPECT_NEAR(closed - hidden, 22 + 22, 6);
    Step(kSettle);
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(myMap->GetFrame().GetFrame()->isDisabled());
}

TEST_F(MapTest, TheAvatarFacesTheWayItWalks)
{
    struct Case
    {
        float angle;
        int direction;
    };
    // From 1 at -pi/2 the direction goes up by one for each pi/4, so 0 gives 3 and pi/2 gives 5,
    // and it wraps after 8. Both -pi and pi are therefore 7. Each direction reaches pi/8 to either
    // side: just under pi/8 is still 3, just over it is 4. The last case is the same edge beside
    // the wrap.
    const Case cases[] = {
        {-kPi, 7},
        {kPi, 7},
        {0, 3},
        {-kPi / 2, 1},
        {kPi / 2, 5},
        {-3 * kPi / 4, 8},
        {3 * kPi / 4, 6},
        {-kPi / 4, 2},
        {kPi / 4, 4},
        {kPi / 8 - 1e-3f, 3},
        {kPi / 8 + 1e-3f, 4},
        {-7 * kPi / 8 - 1e-3f, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenaiWidgetMap::DirectionOf(c.angle), c.direction) << c.angle;
}

TEST_F(MapTest, SelectionOffersOnlyItsPlacesAndWritesThePick)
{
    // With all twelve unlocked, a place missing from the list below is kept out by the selection
    // mode alone.
    Unlock({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Open(true);
    EXPECT_TRUE(EngineBusy());
    for (int id = 1; id <= RenaiWidgetMap::thePlaceCount; ++id)
    {
        const bool offered = id == 1 || id == 3 || id == 4 || id == 6 || id == 10 || id == 12;
        EXPECT_EQ(myMap->GetEntry(id)->isVisible(), offered) << id;
        EXPECT_EQ(myMap->GetMaskID(Centre(myMap->GetPlace(id))), offered ? id : 0) << id;
    }
    Click(myMap->GetEntry(kBeach));
    EXPECT_EQ(Variable(kSelectedLocation), kBeach);
    // The pick is written and the mode ends at once, but the engine stays busy until the map has
    // closed.
    EXPECT_FALSE(myMap->IsSelection());
    EXPECT_TRUE(EngineBusy());
    Step(kSettle);
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(myMap->IsVisible());

    // With nothing to offer the script goes on at once.
    Unlock({kSchool});
    // The school is unlocked but not among the places a selection offers, so nothing is left to
    // pick. Show then logs this and does not hold the engine, which would otherwise wait for a
    // pick that cannot come.
    myMap->SetSelection(true);
    myMap->Show(nullptr, nullptr);
    EXPECT_FALSE(EngineBusy());
    EXPECT_NE(LogText().find("no place can be picked"), std::string::npos);
}

TEST_F(MapTest, ArrowsRunOverTheListedPlacesAndTheCardWaitsForTheWalk)
{
    Unlock({kBeach, kHome, kSchool});
    Open();
    // The pointer is moved away and the key window cleared, so the first Down starts from the top
    // of the list: beach 3, home 8, school 9.
    RenaiWidgetFrame::MovePointer(5, 5);
    myMap->GetFrame().SetKeyWindow(nullptr);
    Key(RENAI_KEY_DOWN);
    EXPECT_EQ(myMap->GetFrame().GetKeyWindow(), myMap->GetEntry(kBeach));
    Key(RENAI_KEY_DOWN);
    EXPECT_EQ(myMap->GetFrame().GetKeyWindow(), myMap->GetEntry(kHome));
    Key(RENAI_KEY_UP);
    Key(RENAI_KEY_UP);  // from the first, round to the last
    EXPECT_EQ(myMap->GetFrame().GetKeyWindow(), myMap->GetEntry(kSchool));
    Step(kSettle);
    // Return walks there; meanwhile Left does not open the card.
    Key(RENAI_KEY_RETURN);
    ASSERT_TRUE(myMap->IsWalking());
    Key(RENAI_KEY_LEFT);
    Step(2);
    EXPECT_FALSE(myMap->GetFrame().IsPopupOpen());
    // The walk's length depends on the distance, so the loop runs until it ends; the limit of 200
    // keeps a walk that never ends from hanging the test.
    for (int i = 0; i < 200 && myMap->IsWalking(); ++i)
        Step();
    Step(kSettle);
    Key(RENAI_KEY_LEFT);
    Step(kSettle);
    EXPECT_TRUE(myMap->GetFrame().IsPopupOpen());
    EXPECT_EQ(ToStd(findWindow(myMap->GetFrame().GetPopup(), "location")->getText()), "School");
}

// The map opened by the keys (the panel hid the cursor): a mouse move over it, the picture or
// the list, shows the cursor. After the keys, a move over a place lights it again.
TEST_F(MapTest, AMouseMoveShowsTheCursorAndAfterTheKeysLightsThePlaceUnderIt)
{
    Unlock({kSchool, kHome});
    Open();
    const CEGUI::Vector2f school = Centre(myMap->GetPlace(kSchool));
    const CEGUI::Vector2f entry = Centre(myMap->GetEntry(kHome));
    // One point is on the picture and one on the list. The cursor is hidden before each, so the
    // second cannot pass on the strength of the first.
    for (const CEGUI::Vector2f& at : {school, entry})
    {
        showMouseCursor(false);
        RenaiWidgetFrame::MovePointer(at.d_x, at.d_y);
        EXPECT_TRUE(isMouseCursorVisible()) << at.d_x;
    }

    RenaiWidgetFrame::MovePointer(school.d_x, school.d_y);
    Step(kSettle);
    ASSERT_NEAR(myMap->GetPlace(kSchool)->getAlpha(), 1.0f, 1e-4);
    // Home, school, and round to home: the keys take the light off the school.
    for (int i = 0; i < 3; ++i)
        Key(RENAI_KEY_DOWN);
    ASSERT_EQ(myMap->GetFrame().GetKeyWindow(), myMap->GetEntry(kHome));
    Step(kSettle);
    EXPECT_NEAR(myMap->GetPlace(kSchool)->getAlpha(), 0.0f, 1e-4);
    EXPECT_FALSE(isMouseCursorVisible());
    // The pointer already stands at the school's centre, so it goes one pixel further to make a
    // real move. That ends the keys' turn: the key window is cleared, home loses its light and the
    // school gets it back.
    RenaiWidgetFrame::MovePointer(school.d_x + 1, school.d_y);
    Step(kSettle);
    EXPECT_TRUE(isMouseCursorVisible());
    EXPECT_EQ(myMap->GetFrame().GetKeyWindow(), nullptr);
    EXPECT_NEAR(myMap->GetPlace(kSchool)->getAlpha(), 1.0f, 1e-4);
    EXPECT_NEAR(myMap->GetPlace(kHome)->getAlpha(), 0.0f, 1e-4);
    EXPECT_FALSE(isButtonHovering(myMap->GetEntry(kHome)));
}

}  // namespace
