// The button panel on the real skin and the sample story: the grid, the cascade and its delays,
// growth of added and removed buttons, counters, progress bars and the check box, hover frames,
// clicks, and the keyboard moves across both sides.
#include "widgetfixture.h"

#include "storyids.h"

#include "Main/engine.h"
#include "Main/widgetbuttonpanel.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace story;

namespace {

constexpr int kSportsSelector = 29;

CEGUI::GUIContext& Context()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

float CentreX(const CEGUI::Window* w)
{
    return getRelativeXPosition(w) + getRelativeWidth(w) / 2.0f;
}
float CentreY(const CEGUI::Window* w)
{
    return getRelativeYPosition(w) + getRelativeHeight(w) / 2.0f;
}

// The pointer moves to the centre of the window.
void PointAt(const CEGUI::Window* window)
{
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(area.getPosition().d_x + area.getWidth() / 2,
                                  area.getPosition().d_y + area.getHeight() / 2);
}

void Count(void* counter)
{
    ++*static_cast<int*>(counter);
}

SerdesActivity* Activity(uint32_t id)
{
    return RenaiEngine::GetSingleton()->GetActivity(id);
}

void SetPlayerStat(int selector, int value)
{
    SerdesCharacter* player = RenaiEngine::GetSingleton()->GetCharacter(kPlayer);
    ASSERT_EQ(SerdesStatSet(&player->stats, selector, value), 0);
}

class ButtonPanelTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Quick clicks in a row are clicks, not double clicks.
        Context().setMouseClickEventGenerationEnabled(false);
        myMain = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "mainWindow");
        setRelativeArea(myMain, 0.0f, 0.0f, 1.0f, 1.0f);
        Root()->addChild(myMain);
        myPanel = std::make_unique<RenaiWidgetButtonPanel>(myMain);
        // Plain activities: no check box, no progress display.
        myPlain = *Activity(kRestActivity);
        myPlain.checkVariable = 0;
        myPlain.display = 0;
    }

    void TearDown() override
    {
        myPanel.reset();
        Context().setMouseClickEventGenerationEnabled(true);
        WidgetTest::TearDown();
    }

    // n plain buttons on a side, named L0.. or R0.., in order.
    void Fill(bool right, int n)
    {
        for (int i = 0; i < n; ++i)
            Add(std::string(right ? "R" : "L").append(std::to_string(i)), i, right);
    }

    void Add(const std::string& name, int order, bool right, SerdesActivity* activity = nullptr,
             unsigned long counter = 0)
    {
        myPanel->AddButton(name, &Count, &myClicks, "Study", "tip", static_cast<unsigned>(order),
                           right, right ? nullptr : (activity ? activity : &myPlain), counter);
    }

    // Ticks the movers until the script is free; the ticks it took.
    int Settle(int limit = 500)
    {
        int ticks = 0;
        while ((EngineBusy() || !RenaiWidgetMoverManager::GetSingleton()->IsEmpty()) &&
               ticks < limit)
        {
            TickMovers(1);
            ++ticks;
        }
        return ticks;
    }

    // For each button of a side, the first tick (from 1) at which it moved.
    std::vector<int> FirstMoves(bool right)
    {
        const size_t n = myPanel->GetButtonCount(right);
        std::vector<float> start(n);
        std::vector<int> first(n, 0);
        for (size_t i = 0; i < n; ++i)
            start[i] = CentreX(myPanel->GetButtonAt(right, i));
        for (int tick = 1; tick <= 60; ++tick)
        {
            TickMovers(1);
            for (size_t i = 0; i < n; ++i)
                if (first[i] == 0 &&
                    std::fabs(CentreX(myPanel->GetButtonAt(right, i)) - start[i]) > 1e-5f)
                    first[i] = tick;
        }
        return first;
    }

    // Ticks counted from the first button that moved: the delays.
    static void Relative(std::vector<int>& ticks)
    {
        const int first = *std::min_element(ticks.begin(), ticks.end());
        for (int& tick : ticks)
            tick -= first;
    }

    CEGUI::Window* myMain = nullptr;
    std::unique_ptr<RenaiWidgetButtonPanel> myPanel;
    SerdesActivity myPlain{};
    int myClicks = 0;
};

TEST_F(ButtonPanelTest, TheGridGrowsFromEachEdgeInColumnsOfFive)
{
    Fill(false, 6);
    Fill(true, 2);
    CEGUI::Window* fifth = myPanel->GetButtonAt(false, 5);
    // Out of sight while cascaded out, at full size.
    EXPECT_NEAR(CentreX(fifth), 0.312f - 0.75f, 1e-4);
    EXPECT_NEAR(getRelativeWidth(fifth), 0.18f, 1e-5);
    myPanel->Show();
    Settle();
    EXPECT_NEAR(CentreX(fifth), 0.312f, 1e-4);
    EXPECT_NEAR(CentreY(fifth), 0.425f, 1e-4);
    EXPECT_NEAR(CentreX(myPanel->GetButtonAt(false, 4)), 0.122f, 1e-4);
    EXPECT_NEAR(CentreY(myPanel->GetButtonAt(false, 4)), 0.425f + 4 * 0.1235f, 1e-4);
    EXPECT_NEAR(CentreX(myPanel->GetButtonAt(true, 1)), 0.878f, 1e-4);
    EXPECT_EQ(myPanel->GetButtonAt(false, 5)->getName(), "L5");
    EXPECT_EQ(myPanel->GetButtonAt(false, 5)->getID(), 5u);
    EXPECT_EQ(myPanel->GetSide(true)->getParent(), myMain);
    EXPECT_NEAR(getRelativeXPosition(myPanel->GetSide(true)), 0.5f, 1e-5);
}

TEST_F(ButtonPanelTest, CascadeDelaysByPlaceInTheGrid)
{
    struct Case
    {
        int buttons;
        std::vector<int> in;   // delay of each index sliding in
        std::vector<int> out;  // and sliding out
    };
    const Case cases[] = {
        {7, {2, 4, 6, 8, 10, 0, 2}, {0, 2, 4, 6, 8, 2, 4}},
        {4, {0, 2, 4, 6}, {0, 2, 4, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        myPanel->Reset();
        Fill(true, c.buttons);
        myPanel->Show();
        std::vector<int> first = FirstMoves(true);
        Settle();
        EXPECT_FALSE(EngineBusy());
        EXPECT_TRUE(myPanel->IsEnabled());
        Relative(first);
        EXPECT_EQ(first, c.in);

        myPanel->Hide();
        first = FirstMoves(true);
        Settle();
        EXPECT_FALSE(EngineBusy());
        Relative(first);
        EXPECT_EQ(first, c.out);
        EXPECT_NEAR(CentreX(myPanel->GetButtonAt(true, 0)), 0.878f + 0.75f, 1e-4);
    }
}

TEST_F(ButtonPanelTest, ACascadeLeavesADisabledPanelDisabled)
{
    Fill(false, 2);
    myPanel->Disable(true);
    myPanel->Show();
    Settle();
    EXPECT_TRUE(myPanel->IsDisabled());
    myPanel->Enable(false);
    EXPECT_TRUE(EngineBusy());  // the fade holds the script
    Settle();
    EXPECT_FALSE(EngineBusy());
    EXPECT_FLOAT_EQ(myPanel->GetSide(false)->getAlpha(), 1.0f);
    myPanel->Hide();
    Settle();
    EXPECT_TRUE(myPanel->IsEnabled());
}

TEST_F(ButtonPanelTest, TheScriptGoesOnOnlyOnceACascadeHasEnabledThePanel)
{
    Fill(false, 7);
    for (bool in : {true, false})
    {
        SCOPED_TRACE(in);
        in ? myPanel->Show() : myPanel->Hide();
        int ticks = 0;
        for (; EngineBusy() && ticks < 200; ++ticks)
            TickMovers(1);
        // The last slide waits 10 ticks in, 8 out, and takes 15.
        EXPECT_GT(ticks, in ? 25 : 23);
        EXPECT_TRUE(myPanel->IsEnabled());
        EXPECT_FLOAT_EQ(myPanel->GetSide(false)->getAlpha(), 1.0f);
    }
}

TEST_F(ButtonPanelTest, AddedWhileInAButtonGrowsAndRemovedItShrinks)
{
    Add("L0", 0, false);
    Add("L1", 2, false);
    myPanel->Show();
    Settle();
    Add("New", 1, false);  // between L0 and L1: L1 moves down
    CEGUI::Window* added = myPanel->GetButton("New");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(myPanel->GetButtonAt(false, 1), added);
    EXPECT_NEAR(getRelativeWidth(added), 0.0f, 1e-6);
    EXPECT_NEAR(CentreY(added), 0.425f + 0.1235f, 1e-4);
    // A mover's first tick after its delay starts it; its last one is the target.
    TickMovers(16);
    EXPECT_NEAR(getRelativeWidth(added), 0.0f, 1e-6);
    TickMovers(30);
    EXPECT_NEAR(getRelativeWidth(added), 0.18f, 1e-5);
    EXPECT_NEAR(getRelativeHeight(added), 0.12f, 1e-5);
    Settle();
    EXPECT_FALSE(EngineBusy());
    EXPECT_NEAR(CentreY(myPanel->GetButton("L1")), 0.425f + 2 * 0.1235f, 1e-4);

    myPanel->RemoveButton("New");
    TickMovers(31);
    EXPECT_NE(myPanel->GetButton("New"), nullptr);
    TickMovers(1);
    EXPECT_EQ(myPanel->GetButton("New"), nullptr);
    EXPECT_EQ(myPanel->GetButtonCount(false), 2u);
    Settle();
    EXPECT_FALSE(EngineBusy());
    EXPECT_NEAR(CentreY(myPanel->GetButton("L1")), 0.425f + 0.1235f, 1e-4);

    // Out of sight, a removal is at once and unknown names change nothing.
    myPanel->Hide();
    Settle();
    myPanel->RemoveButton("L0");
    myPanel->RemoveButton("nothing");
    EXPECT_EQ(myPanel->GetButton("L0"), nullptr);
    EXPECT_EQ(myPanel->GetButtonAt(false, 0), myPanel->GetButton("L1"));
    Settle();
    EXPECT_NEAR(CentreY(myPanel->GetButton("L1")), 0.425f, 1e-4);
}

// The pointer crossing a button while it shrinks away neither grows it back nor keeps it: it
// goes, and the buttons after it close up.
TEST_F(ButtonPanelTest, APointerOverAButtonBeingRemovedDoesNotKeepIt)
{
    Fill(false, 3);
    myPanel->Show();
    Settle();
    CEGUI::Window* going = myPanel->GetButton("L1");
    myPanel->RemoveButton("L1");
    TickMovers(5);
    PointAt(going);
    TickMovers(5);
    RenaiWidgetFrame::MovePointer(512, 20);
    Settle();
    EXPECT_EQ(myPanel->GetButton("L1"), nullptr);
    ASSERT_EQ(myPanel->GetButtonCount(false), 2u);
    EXPECT_NEAR(CentreY(myPanel->GetButton("L2")), 0.425f + 0.1235f, 1e-4);
    EXPECT_FALSE(EngineBusy());
}

// The hover growth and shrink are the pointer's own: they never hold the script, so input that
// waits for a free script (a right click closing a pop-up) is not dropped while they run.
TEST_F(ButtonPanelTest, HoverGrowthLeavesTheScriptFree)
{
    Fill(false, 1);
    myPanel->Show();
    Settle();
    CEGUI::Window* button = myPanel->GetButton("L0");
    PointAt(button);
    TickMovers(1);
    EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsMovingWindow(button));
    EXPECT_FALSE(EngineBusy()) << "entering";
    Settle();
    Click(button);
    TickMovers(1);
    EXPECT_FALSE(EngineBusy()) << "clicked";
    Settle();
    RenaiWidgetFrame::MovePointer(512, 20);
    TickMovers(1);
    EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsMovingWindow(button));
    EXPECT_FALSE(EngineBusy()) << "leaving";
    Settle();
    EXPECT_NEAR(getRelativeWidth(button), 0.18f, 1e-5);
}

TEST_F(ButtonPanelTest, ADuplicateNameIsRefusedOnEitherSide)
{
    Add("Twice", 0, false);
    Add("Twice", 1, true);
    Add("Twice", 2, false);
    EXPECT_EQ(myPanel->GetButtonCount(false), 1u);
    EXPECT_EQ(myPanel->GetButtonCount(true), 0u);
    EXPECT_NE(LogText().find("Button already exists (left side)."), std::string::npos);
    Add("Other", 0, true);
    Add("Other", 1, false);
    EXPECT_NE(LogText().find("Button already exists (right side)."), std::string::npos);
    EXPECT_EQ(myPanel->GetButtonCount(false), 1u);
}

TEST_F(ButtonPanelTest, CountersAndProgressBars)
{
    // Display 1: the rounded value as a counter; display 2: a bar, green from 100 on.
    SerdesActivity bar = *Activity(kSportsActivity);
    bar.display = 2;
    bar.checkVariable = 0;
    SetPlayerStat(kSportsSelector, 9990);
    Add("Sports", 0, false, Activity(kSportsActivity));
    Add("Bar", 1, false, &bar);
    CEGUI::Window* counter = myPanel->GetButton("Sports")->getChild("Sportscounter");
    EXPECT_EQ(ToStd(counter->getText()), "100");
    EXPECT_TRUE(counter->isVisible());
    auto* progress =
        static_cast<CEGUI::ProgressBar*>(myPanel->GetButton("Bar")->getChild("Barprogressbar"));
    EXPECT_NEAR(progress->getProgress(), 0.999f, 1e-4);
    EXPECT_EQ(ToStd(progress->getProperty("ProgressColor")),
              "tl:FFFF0000 tr:FFFF0000 bl:FFFF0000 br:FFFF0000");
    SetPlayerStat(kSportsSelector, 10000);
    myPanel->Show();
    EXPECT_EQ(ToStd(progress->getProperty("ProgressColor")),
              "tl:FF00FF00 tr:FF00FF00 bl:FF00FF00 br:FF00FF00");
    Settle();

    // A counter variable: hidden while 0, refreshed by the next cascade.
    SetVariable(kFreeStatPoints, 0);
    Add("Sheet", 5, true, nullptr, kFreeStatPoints);
    CEGUI::Window* points = myPanel->GetButton("Sheet")->getChild("Sheetcounter");
    EXPECT_FALSE(points->isVisible());
    SetVariable(kFreeStatPoints, 3);
    Settle();
    myPanel->Hide();
    EXPECT_TRUE(points->isVisible());
    EXPECT_EQ(ToStd(points->getText()), "3");
    Settle();
    SetVariable(kFreeStatPoints, 0);
    SetPlayerStat(kSportsSelector, 0);
}

// A counter or a bar covers part of its button: the pointer on it hovers the button.
TEST_F(ButtonPanelTest, ThePointerOnACounterOrABarHoversItsButton)
{
    SerdesActivity counted = *Activity(kSportsActivity);
    counted.display = 1;
    counted.checkVariable = 0;
    SerdesActivity bar = counted;
    bar.display = 2;
    Add("Counted", 0, false, &counted);
    Add("Bar", 1, false, &bar);
    myPanel->Show();
    Settle();
    for (const char* child : {"Countedcounter", "Barprogressbar"})
    {
        CEGUI::Window* button = myPanel->GetButton(child[0] == 'C' ? "Counted" : "Bar");
        PointAt(button->getChild(child));
        EXPECT_EQ(myPanel->GetHovered(), button) << child;
        Settle();
        EXPECT_NEAR(getRelativeWidth(button), 0.2f, 1e-5) << child;
        RenaiWidgetFrame::MovePointer(512, 20);
        Settle();
        EXPECT_NEAR(getRelativeWidth(button), 0.18f, 1e-5) << child;
    }
}

// A key while the pointer is on a growing button's counter gives the keys to the counter; the
// button's removal takes them back, so the next mouse move touches no window that is gone.
TEST_F(ButtonPanelTest, RemovingAButtonWhoseCounterHasTheKeysLeavesNoKeyWindowBehind)
{
    SerdesActivity counted = *Activity(kSportsActivity);
    counted.display = 1;
    counted.checkVariable = 0;
    Add("Counted", 0, false, &counted);
    Fill(true, 1);
    myPanel->Show();
    Settle();
    CEGUI::Window* button = myPanel->GetButton("Counted");
    PointAt(button->getChild("Countedcounter"));
    CEGUI::KeyEventArgs args(myMain);
    args.scancode = CEGUI::Key::Return;
    myPanel->Notify(args);
    myPanel->RemoveButton("Counted");
    Settle();
    CEGUI::WindowManager::getSingleton().cleanDeadPool();
    ASSERT_EQ(myPanel->GetButton("Counted"), nullptr);
    RenaiWidgetFrame::MovePointer(512, 20);
    Settle();
    EXPECT_EQ(myPanel->GetButtonCount(true), 1u);
}

TEST_F(ButtonPanelTest, TheCheckBoxWritesItsVariableAndSwapsItsTooltip)
{
    SerdesActivity* study = Activity(kStudyActivity);
    SetVariable(study->checkVariable, 0);
    Add("Study", 0, false, study);
    myPanel->Show();
    Settle();
    auto* box =
        static_cast<CEGUI::ToggleButton*>(myPanel->GetButton("Study")->getChild("Studycheckbox"));
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(ToStd(box->getTooltipText()), "Suppress Animation");
    Click(box);
    EXPECT_EQ(Variable(study->checkVariable), 1);
    EXPECT_EQ(ToStd(box->getTooltipText()), "Unsuppress Animation");
    Click(box);
    EXPECT_EQ(Variable(study->checkVariable), 0);
    EXPECT_EQ(ToStd(box->getTooltipText()), "Suppress Animation");
    EXPECT_EQ(myClicks, 0);  // the box is not the button
    Settle();
}

// Tab ticks and unticks the check box of the activity the keys have lit, which stays lit; it
// does nothing to a box under the pointer, nor while the panel is disabled.
TEST_F(ButtonPanelTest, TabTicksTheCheckBoxOfTheActivityTheKeysLit)
{
    SerdesActivity* study = Activity(kStudyActivity);
    SetVariable(study->checkVariable, 0);
    Add("Study", 0, false, study);
    Add("Plain", 1, false);
    myPanel->Show();
    Settle();
    CEGUI::Window* button = myPanel->GetButton("Study");
    auto key = [&](CEGUI::Key::Scan code) {
        CEGUI::KeyEventArgs args(myMain);
        args.scancode = code;
        myPanel->Notify(args);
    };
    // The pointer on the button: Tab is no click.
    PointAt(button);
    key(CEGUI::Key::Tab);
    EXPECT_EQ(Variable(study->checkVariable), 0);
    RenaiWidgetFrame::MovePointer(512, 20);
    key(CEGUI::Key::ArrowDown);
    Settle();
    ASSERT_EQ(myPanel->GetSelected(), button);
    key(CEGUI::Key::Tab);
    EXPECT_EQ(Variable(study->checkVariable), 1);
    EXPECT_EQ(myPanel->GetSelected(), button);
    key(CEGUI::Key::Tab);
    EXPECT_EQ(Variable(study->checkVariable), 0);
    myPanel->Disable(true);
    Settle();
    key(CEGUI::Key::Tab);
    EXPECT_EQ(Variable(study->checkVariable), 0);
    myPanel->Enable(true);
    Settle();
    // A button without a box keeps the light.
    key(CEGUI::Key::ArrowDown);
    Settle();
    ASSERT_EQ(myPanel->GetSelected(), myPanel->GetButton("Plain"));
    key(CEGUI::Key::Tab);
    EXPECT_EQ(myPanel->GetSelected(), myPanel->GetButton("Plain"));
    EXPECT_EQ(myClicks, 0);
}

TEST_F(ButtonPanelTest, ClicksHoverAndFrames)
{
    Fill(false, 1);
    myPanel->Show();
    Settle();
    CEGUI::Window* button = myPanel->GetButton("L0");
    // The pointer on the button: it grows and its frames run, one per 5 ticks.
    const CEGUI::Rectf area = button->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(area.getPosition().d_x + area.getWidth() / 2,
                                  area.getPosition().d_y + area.getHeight() / 2);
    EXPECT_EQ(myPanel->GetHovered(), button);
    TickMovers(11);
    EXPECT_NEAR(getRelativeWidth(button), 0.2f, 1e-5);
    for (int i = 0; i < 10; ++i)
        myPanel->Tick();
    EXPECT_EQ(myPanel->GetFrame(), 2);
    EXPECT_EQ(ToStd(button->getProperty("HoverImage")), "Study/2");
    EXPECT_EQ(ToStd(button->getProperty("NormalImage")), "Study/0");
    // Off the button the frames run on to frame 0, and no further.
    RenaiWidgetFrame::MovePointer(512, 20);
    TickMovers(11);
    EXPECT_NEAR(getRelativeWidth(button), 0.18f, 1e-5);
    for (int i = 0; i < 30; ++i)
        myPanel->Tick();
    EXPECT_EQ(myPanel->GetFrame(), 0);
    for (int i = 0; i < 10; ++i)
        myPanel->Tick();
    EXPECT_EQ(myPanel->GetFrame(), 0);
    Settle();
    EXPECT_FALSE(EngineBusy());

    // A click calls back and shrinks the button; a right click belongs to the screen.
    Click(button);
    EXPECT_EQ(myClicks, 1);
    Settle();
    EXPECT_NEAR(getRelativeWidth(button), 0.18f, 1e-5);
    Context().injectMouseButtonDown(CEGUI::RightButton);
    Context().injectMouseButtonUp(CEGUI::RightButton);
    EXPECT_EQ(myClicks, 1);

    // Removing the hovered button forgets it.
    EXPECT_EQ(myPanel->GetHovered(), button);
    myPanel->RemoveButton("L0");
    EXPECT_EQ(myPanel->GetHovered(), nullptr);
    Settle();
}

TEST_F(ButtonPanelTest, BesideTheButtonsClicksReachTheWindowBelow)
{
    Fill(false, 1);
    Fill(true, 1);
    myPanel->Show();
    Settle();
    Click(myPanel->GetButton("R0"));
    Settle();
    EXPECT_EQ(myClicks, 1);
    // A full-screen window moved behind everything, as the text box does when it slides in.
    CEGUI::Window* below = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
    setRelativeArea(below, 0.0f, 0.0f, 1.0f, 1.0f);
    myMain->addChild(below);
    below->moveToBack();
    int belowClicks = 0;
    below->subscribeEvent(CEGUI::Window::EventMouseButtonUp, [&](const CEGUI::EventArgs&) {
        ++belowClicks;
        return true;
    });
    for (const CEGUI::Vector2f& at : {CEGUI::Vector2f(512, 690), CEGUI::Vector2f(100, 100)})
    {
        RenaiWidgetFrame::MovePointer(at.d_x, at.d_y);
        EXPECT_EQ(Context().getWindowContainingMouse(), below);
        Context().injectMouseButtonDown(CEGUI::LeftButton);
        Context().injectMouseButtonUp(CEGUI::LeftButton);
    }
    EXPECT_EQ(belowClicks, 2);
    EXPECT_EQ(myClicks, 1);
}

TEST_F(ButtonPanelTest, KeyMovesAcrossBothSides)
{
    struct Case
    {
        int left, right;
        const char* from;  // null: nothing chosen yet
        char key;          // U D L R
        const char* to;    // null: no move
    };
    const Case cases[] = {
        {3, 3, nullptr, 'U', "R0"}, {3, 3, nullptr, 'R', "R0"}, {3, 3, nullptr, 'D', "L0"},
        {3, 3, nullptr, 'L', "L0"}, {7, 2, "L0", 'U', "L6"},    {7, 2, "L6", 'D', "L0"},
        {7, 2, "L3", 'D', "L4"},    {10, 4, "R3", 'L', "L8"},   {7, 4, "R3", 'L', "L3"},
        {7, 7, "R1", 'L', "R6"},    {7, 7, "L6", 'L', "L1"},    {7, 4, "L2", 'L', "R2"},
        {4, 7, "R2", 'R', "L2"},    {4, 10, "L3", 'R', "R8"},   {4, 7, "R6", 'R', "R1"},
        {2, 4, "L0", 'L', "R0"},    {0, 4, "R0", 'R', nullptr}, {0, 0, nullptr, 'U', nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right) + " " +
                     (c.from ? c.from : "-") + " " + c.key);
        myPanel->Reset();
        Fill(false, c.left);
        Fill(true, c.right);
        CEGUI::Window* from = c.from ? myPanel->GetButton(c.from) : nullptr;
        CEGUI::Window* to = c.key == 'U'   ? myPanel->GetUpActiveChild(from)
                            : c.key == 'D' ? myPanel->GetDownActiveChild(from)
                            : c.key == 'L' ? myPanel->GetLeftActiveChild(from)
                                           : myPanel->GetRightActiveChild(from);
        EXPECT_EQ(to ? ToStd(to->getName()) : std::string("none"), c.to ? c.to : "none");
    }
}

TEST_F(ButtonPanelTest, KeysHighlightAndReturnClicksWhenNothingMoves)
{
    Fill(false, 3);
    Fill(true, 2);
    myPanel->Show();
    Settle();
    RenaiWidgetFrame::MovePointer(512, 20);
    auto key = [&](CEGUI::Key::Scan code) {
        CEGUI::KeyEventArgs args(myMain);
        args.scancode = code;
        myPanel->Notify(args);
    };
    CEGUI::MouseCursor& cursor = Context().getMouseCursor();
    key(CEGUI::Key::ArrowDown);
    CEGUI::Window* first = myPanel->GetButton("L0");
    EXPECT_EQ(myPanel->GetSelected(), first);
    EXPECT_FALSE(cursor.isVisible());
    // While the highlight grows, Return does nothing.
    key(CEGUI::Key::Return);
    EXPECT_EQ(myClicks, 0);
    Settle();
    EXPECT_NEAR(getRelativeWidth(first), 0.2f, 1e-5);
    // The highlight animates as the pointer's hover does.
    for (int i = 0; i < 5; ++i)
        myPanel->Tick();
    EXPECT_EQ(myPanel->GetFrame(), 1);
    // The grown button is the active one: the next key starts there.
    key(CEGUI::Key::ArrowDown);
    CEGUI::Window* second = myPanel->GetButton("L1");
    EXPECT_EQ(myPanel->GetSelected(), second);
    Settle();
    EXPECT_NEAR(getRelativeWidth(first), 0.18f, 1e-5);
    key(CEGUI::Key::Return);
    EXPECT_EQ(myClicks, 1);
    Settle();
    // The click shrank the button back, but the keys go on from it: Right goes across from its
    // row; the mouse takes over.
    key(CEGUI::Key::ArrowRight);
    Settle();
    EXPECT_EQ(myPanel->GetSelected(), myPanel->GetButton("R1"));
    // Beside the buttons the highlight ends (the game screen shows the cursor there)...
    RenaiWidgetFrame::MovePointer(500, 30);
    EXPECT_EQ(myPanel->GetSelected(), nullptr);
    Settle();
    EXPECT_NEAR(getRelativeWidth(myPanel->GetButton("R1")), 0.18f, 1e-5);
    // ...and over a button the panel shows the cursor itself.
    key(CEGUI::Key::ArrowRight);
    Settle();
    EXPECT_FALSE(cursor.isVisible());
    const CEGUI::Rectf area = first->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(area.getPosition().d_x + area.getWidth() / 2,
                                  area.getPosition().d_y + area.getHeight() / 2);
    EXPECT_TRUE(cursor.isVisible());
    EXPECT_EQ(myPanel->GetSelected(), nullptr);
    // A key that moves nothing drops the selection.
    key(CEGUI::Key::ArrowDown);
    Settle();
    key(CEGUI::Key::Space);
    EXPECT_EQ(myPanel->GetSelected(), nullptr);
    // Cascaded out, Return does nothing.
    key(CEGUI::Key::ArrowDown);
    Settle();
    myPanel->CascadeOut();
    Settle();
    key(CEGUI::Key::Return);
    EXPECT_EQ(myClicks, 1);
}

// A button counts as chosen by the keys only once its growth has made it active; the pointer
// moving before then still takes the highlight back.
TEST_F(ButtonPanelTest, AMouseMoveWhileTheHighlightStillGrowsTakesItBack)
{
    CEGUI::KeyEventArgs down(myMain);
    down.scancode = CEGUI::Key::ArrowDown;
    for (const bool overAButton : {false, true})
    {
        SCOPED_TRACE(overAButton ? "over a button" : "beside the buttons");
        myPanel.reset();
        myPanel = std::make_unique<RenaiWidgetButtonPanel>(myMain);
        Fill(false, 2);
        myPanel->Show();
        Settle();
        CEGUI::Window* first = myPanel->GetButton("L0");
        RenaiWidgetFrame::MovePointer(512, 20);
        myPanel->Notify(down);
        TickMovers(3);
        ASSERT_EQ(myPanel->GetSelected(), first);
        ASSERT_FALSE(first->isActive());
        if (overAButton)
            PointAt(myPanel->GetButton("L1"));
        else
            RenaiWidgetFrame::MovePointer(500, 30);
        EXPECT_EQ(myPanel->GetSelected(), nullptr);
        Settle();
        EXPECT_FALSE(isButtonHovering(first));
        EXPECT_NEAR(getRelativeWidth(first), 0.18f, 1e-5);
    }
}

TEST_F(ButtonPanelTest, AnUnknownDisplayKindIsAStoryDataFault)
{
    SerdesActivity odd = myPlain;
    odd.display = 3;
    EXPECT_DEATH(Add("Odd", 0, false, &odd), "failed assertion `false'");
    EXPECT_NE(LogText(true).find("\nERROR: Activity Odd has no display of kind 3.\n"),
              std::string::npos);
}

}  // namespace
