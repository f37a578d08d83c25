// Character creation's blood type, stats, quirks and overview panels on the real skin, layouts and
// sample story: what they show, what the player's clicks change, what Commit writes, and a whole
// run of the six panels driven by the story's custom command.
#include "widgetfixture.h"

#include "storyids.h"

#include "Engine/egdate.h"
#include "Main/buttonanimationmanager.h"
#include "Main/engine.h"
#include "Main/widgetchargenbirthday.h"
#include "Main/widgetchargenblood.h"
#include "Main/widgetchargenname.h"
#include "Main/widgetchargenoverview.h"
#include "Main/widgetchargenquirks.h"
#include "Main/widgetchargenstats.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetpopupframe.h"
#include "SerDes/serdestypes.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace story;

namespace {

// Two ticks more than the slide takes, so a panel has come to rest when TickMovers(kSlide)
// returns.
constexpr int kSlide = RenaiWidgetModalPanel::theSlideTicks + 2;
// Lets a quirk's growing or shrinking run out with four ticks to spare. The chart ignores clicks
// while anything moves, so a shorter wait would make the next press do nothing.
constexpr int kGrow = RenaiWidgetCharGenQuirks::theGrowTicks + 4;
// The order follows the chart: two variables a row, level 1 and then level 2. Index i therefore
// belongs to cell 3 * (i / 2) + i % 2 + 1; Charmed at index 3 is cell 5. Level 0 has no variable.
// The expected array in the commit test relies on this order.
const uint32_t kQuirkVariables[] = {kQuirkDetermined, kQuirkAmbitious,    kQuirkLucky,
                                    kQuirkCharmed,    kQuirkAttentive,    kQuirkFocused,
                                    kQuirkForgetful,  kQuirkEncyclopaedic};
// SetUp saves these variables and TearDown restores them by index, so a story variable that a test
// or a panel newly writes belongs in this list, or its value carries over into the next test.
const uint32_t kSaved[] = {
    kShowBack,       kShowNext,           kShowChoose,      kShowDone,         kReadOnly,
    kBackPressed,    kNextPressed,        kDonePressed,     kBirthday,         kBloodType,
    kFreeStatPoints, kFreeStatPointsTemp, kFitnessInfo,     kIntelligenceInfo, kCreativityInfo,
    kCharmInfo,      kStatSlidersEnabled, kChangeName,      kChangeBirthday,   kChangeBloodType,
    kChangeStats,    kChangeQuirks,       kQuirkDetermined, kQuirkAmbitious,   kQuirkLucky,
    kQuirkCharmed,   kQuirkAttentive,     kQuirkFocused,    kQuirkForgetful,   kQuirkEncyclopaedic};

SerdesCharacter* Player()
{
    return RenaiEngine::GetSingleton()->GetCharacter(kPlayer);
}

std::string Text(const CEGUI::Window* window)
{
    return ToStd(window->getText());
}

std::string Image(const CEGUI::Window* window)
{
    return ToStd(window->getProperty("Image"));
}

// The stat block's 16-bit word at a 1-based position, from its bytes.
int16_t StatWord(int position)
{
    // The block is serialised first so that the test checks the saved byte layout and not just the
    // struct in memory.
    uint8_t bytes[SERDES_STATS_SIZE];
    SerdesStatsToBytes(&Player()->stats, bytes);
    // Words are stored low byte first. Position 1 is bytes 0 and 1, position 16 bytes 30 and 31.
    // The cast brings negative words back from the unsigned bytes.
    return static_cast<int16_t>(bytes[2 * (position - 1)] | bytes[2 * (position - 1) + 1] << 8);
}

// The clicked events of a panel's push buttons, by name, in the order they came: each runs the
// button's handler once.
class ClickRecorder
{
public:
    // Subscribes only to the buttons that exist now; a button added to the panel later is not
    // heard.
    explicit ClickRecorder(CEGUI::Window* panel) { Listen(panel); }
    ~ClickRecorder()
    {
        // The subscribed lambdas hold this recorder's address, so they have to be cut before it
        // goes; the panel usually outlives it and would otherwise call into a destroyed object.
        for (CEGUI::Event::Connection& connection : myConnections)
            connection->disconnect();
    }
    // Empties the list as it returns it, so a second call gives only the clicks that came in
    // between.
    std::vector<std::string> Take() { return std::exchange(myClicks, {}); }

private:
    void Listen(CEGUI::Window* window)
    {
        // Walks the whole tree depth first, because the stat rows' buttons are not direct children
        // of the panel.
        for (size_t i = 0; i < window->getChildCount(); ++i)
        {
            CEGUI::Window* child = window->getChildAtIdx(i);
            if (dynamic_cast<CEGUI::PushButton*>(child) != nullptr)
                myConnections.push_back(child->subscribeEvent(
                    CEGUI::PushButton::EventClicked, [this](const CEGUI::EventArgs& args) {
                        myClicks.push_back(ToStd(
                            static_cast<const CEGUI::WindowEventArgs&>(args).window->getName()));
                        // False reports the click as not handled: the recorder only watches and
                        // leaves the event's outcome to the panel's own handler.
                        return false;
                    }));
            Listen(child);
        }
    }
    std::vector<CEGUI::Event::Connection> myConnections;
    std::vector<std::string> myClicks;
};

// Builds panels on demand, keeps them until TearDown and puts the player's stats and the listed
// story variables back afterwards. The panels work on shared state: the points a player can still
// spend live in kFreeStatPointsTemp, which Init fills from kFreeStatPoints, the stats and quirks
// panels both change, and Commit writes back.
class ChargenPanelsTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Saved in the order of kSaved, before anything below is changed; TearDown pairs the two
        // lists by index.
        for (uint32_t id : kSaved)
            mySaved.push_back(Variable(id));
        myStats = Player()->stats;
        // With every quirk variable at 0 a chart starts with only the free level 0 of each row
        // held, whatever the sample story set.
        for (uint32_t id : kQuirkVariables)
            SetVariable(id, 0);
        SetVariable(kStatSlidersEnabled, 1);
    }
    void TearDown() override
    {
        // The overview was given raw pointers to the other five panels, so it is destroyed before
        // them.
        myOverview.reset();
        myQuirks.reset();
        myStatsPanel.reset();
        myBlood.reset();
        myBirthday.reset();
        myName.reset();
        // Restored only once the panels are gone, so no panel is left that could write over the
        // old values.
        for (size_t i = 0; i < mySaved.size(); ++i)
            SetVariable(kSaved[i], mySaved[i]);
        Player()->stats = myStats;
        WidgetTest::TearDown();
    }

    // Creates a panel in its fixture member and hangs its window under the root, where it can be
    // shown, activated and hit by the pointer. The member owns the panel; the returned reference
    // is good until TearDown or until the same member is made again.
    template <typename T>
    T& Make(std::unique_ptr<T>& panel)
    {
        panel = std::make_unique<T>();
        Root()->addChild(panel->GetWindow());
        return *panel;
    }
    RenaiWidgetCharGenBlood& Blood() { return Make(myBlood); }
    RenaiWidgetCharGenStats& Stats() { return Make(myStatsPanel); }
    RenaiWidgetCharGenQuirks& Quirks() { return Make(myQuirks); }
    // Makes the five other panels as well, since the overview reads what they hold. None of them
    // has had its Init yet: a test must send that to the birthday and blood panels before the
    // overview is shown, or the missing blood type ends the program.
    RenaiWidgetCharGenOverview& Overview()
    {
        Make(myName);
        Make(myBirthday);
        Make(myBlood);
        Make(myStatsPanel);
        Make(myQuirks);
        myOverview = std::make_unique<RenaiWidgetCharGenOverview>(
            myName.get(), myBirthday.get(), myBlood.get(), myStatsPanel.get(), myQuirks.get());
        Root()->addChild(myOverview->GetWindow());
        return *myOverview;
    }

    // The story's steps for a panel, up to the player's turn.
    static void Open(RenaiWidgetModalPanel& panel, bool choose = true, bool init = true)
    {
        // The show variables come before the commands because the panel reads them while it is
        // opened. Tests that need another mix of buttons set the variables and send the commands
        // themselves.
        SetVariable(kShowBack, 1);
        SetVariable(kShowNext, 1);
        SetVariable(kShowChoose, choose);
        SetVariable(kShowDone, 0);
        SetVariable(kReadOnly, 0);
        // The third argument is the step: 6 is Init, 1 slides in, 4 enables, 5 disables, 7 commits
        // and 2 slides out. Init reloads the panel from the record and resets the working points,
        // so init is false where points already spent on other panels have to stay spent.
        if (init)
            panel.CmdCustom(9, panel.GetPanelId(), 6);
        panel.CmdCustom(9, panel.GetPanelId(), 1);
        // The slide has to finish before the panel is enabled, as in the story's own order of
        // steps.
        TickMovers(kSlide);
        panel.CmdCustom(9, panel.GetPanelId(), 4);
    }

    // Fires the clicked event straight at the button, with no pointer, press or release. It
    // therefore tests the handler alone; Click and PressArrow go by mouse events instead.
    static void ClickButton(CEGUI::Window* button)
    {
        CEGUI::WindowEventArgs args(button);
        button->fireEvent(CEGUI::PushButton::EventClicked, args, CEGUI::PushButton::EventNamespace);
    }

    // A key as the game screen hands it on; Shift held as the client holds it, in the toolkit's
    // own state.
    static void Key(RenaiWidgetModalPanel& panel, CEGUI::Key::Scan code, bool shift = false)
    {
        // Shift is read from the toolkit's own state and not from the key's event, so it has to be
        // pressed there before the panel is notified and let go after it, or the following keys
        // would count as shifted too.
        CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
        if (shift)
            gui.injectKeyDown(CEGUI::Key::LeftShift);
        CEGUI::KeyEventArgs args(panel.GetWindow());
        args.scancode = code;
        panel.Notify(args);
        if (shift)
            gui.injectKeyUp(CEGUI::Key::LeftShift);
    }

    // Hover and release over a quirk's plus or minus, as the mouse does.
    static void PressArrow(CEGUI::Window* button)
    {
        // The chart's arrows act on the button's release, not on a push button's click. Entering
        // comes first, as it does with a real pointer, and leaving comes last so that no glow
        // stays behind for later image checks.
        fireMouseEvent(button, CEGUI::Window::EventMouseEntersSurface);
        fireMouseEvent(button, CEGUI::Window::EventMouseButtonUp);
        fireMouseEvent(button, CEGUI::Window::EventMouseLeavesSurface);
    }

    std::unique_ptr<RenaiWidgetCharGenName> myName;
    std::unique_ptr<RenaiWidgetCharGenBirthday> myBirthday;
    std::unique_ptr<RenaiWidgetCharGenBlood> myBlood;
    std::unique_ptr<RenaiWidgetCharGenStats> myStatsPanel;
    std::unique_ptr<RenaiWidgetCharGenQuirks> myQuirks;
    std::unique_ptr<RenaiWidgetCharGenOverview> myOverview;
    // Values of kSaved, index for index.
    std::vector<int16_t> mySaved;
    SerdesStats myStats;
};

using ChargenPanelsDeathTest = ChargenPanelsTest;

// ---- sample content ----

TEST_F(ChargenPanelsTest, SampleLayoutsHoldEveryWindowAndNumberTheirTabOrder)
{
    // Each layout with the child paths the panels and these tests look up; a slash steps into a
    // nested window.
    const struct
    {
        const char* layout;
        std::vector<const char*> windows;
    } cases[] = {
        {"chargenblood.layout",
         {"buttonA", "buttonB", "buttonAB", "buttonO", "textBloodType", "buttonChoose",
          "buttonBack", "buttonNext", "buttonDone"}},
        {"chargenstats.layout",
         {"pointsremaining", "stats/fitness/point", "stats/fitness/label", "stats/fitness/plus",
          "stats/fitness/minus", "stats/fitness/info", "stats/fitness/slider",
          "stats/intelligence/slider", "stats/creativity/slider", "stats/charm/slider",
          "buttonChoose", "buttonBack", "buttonNext", "buttonDone"}},
        {"chargenquirks.layout",
         {"textPointsAvailable", "quirkChart", "quirkLabel", "quirkInfo/image", "quirkInfo/trait",
          "quirkInfo/cost", "quirkInfo/effect", "buttonBack", "buttonNext", "buttonDone"}},
        {"chargenoverview.layout",
         {"textName", "textBirthday", "textBloodType", "textIntelligence", "textFitness",
          "textCreativity", "textCharm", "textPoints", "imageQuirk1", "imageQuirk2", "imageQuirk3",
          "imageQuirk4", "buttonChangeName", "buttonChangeBirthday", "buttonChangeBloodType",
          "buttonChangeStats", "buttonChangeQuirks", "buttonDone"}},
    };
    for (const auto& c : cases)
    {
        // Loaded as a bare layout, without a panel object, so a missing window shows as a failed
        // path here and not as an error somewhere inside a panel's constructor.
        CEGUI::Window* root = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(
            std::string("./datafiles/tavoni/layouts/") + c.layout);
        Root()->addChild(root);
        for (const char* path : c.windows)
            EXPECT_TRUE(root->isChild(path)) << c.layout << ": " << path;
        // The root's ID counts the direct children numbered 0 to n-1, each once.
        std::set<unsigned> ids;
        // Children whose ID is at or above the root's stand outside the tab order and are skipped.
        // With a root ID of 4 the children numbered 0, 1, 2 and 3 must each be there: a gap leaves
        // the set smaller than 4.
        for (size_t i = 0; i < root->getChildCount(); ++i)
            if (root->getChildAtIdx(i)->getID() < root->getID())
            {
                // The insert fails on an ID seen before, so two children sharing a place in the
                // tab order are caught here.
                EXPECT_TRUE(ids.insert(root->getChildAtIdx(i)->getID()).second) << c.layout;
            }
        // With a root ID of 0 no child would be counted and the size check below would pass on an
        // empty set.
        EXPECT_GT(root->getID(), 0u) << c.layout;
        EXPECT_EQ(ids.size(), root->getID()) << c.layout;
        // No panel owns this window, so the test destroys it before it loads the next layout.
        CEGUI::WindowManager::getSingleton().destroyWindow(root);
    }
}

// ---- blood type ----

TEST_F(ChargenPanelsTest, InitShowsTheStoredTypeOrDrawsOneForNoneOrAnInvalidOne)
{
    RenaiWidgetCharGenBlood& panel = Blood();
    CEGUI::Window* text = panel.GetWindow()->getChild("textBloodType");
    // A valid stored type is taken as it is; the random draw is only for the values in the loop
    // below.
    SetVariable(kBloodType, 3);
    panel.CmdCustom(9, 2, 6);
    EXPECT_EQ(panel.GetBloodType(), 3);
    // rfind with position 0 can only match at the very start, so a result of 0 means that the text
    // begins with these words.
    EXPECT_EQ(Text(text).rfind("You are strict with yourself", 0), 0u);
    // 0 stands for no type yet; 7 and -1 lie on either side of the valid range 1 to 4.
    for (int16_t stored : {0, 7, -1})
    {
        SetVariable(kBloodType, stored);
        // Gives the panel a valid type of its own first. If Init kept that type instead of drawing
        // one, the set would hold only 3.
        panel.SetBloodType(3);
        std::set<int> drawn;
        // Forty draws make it very unlikely that a type is missed by chance: with even odds one
        // given type stays away with probability 0.75 to the 40th, about 1 in 100,000.
        for (int i = 0; i < 40; ++i)
        {
            panel.CmdCustom(9, 2, 6);
            drawn.insert(panel.GetBloodType());
        }
        EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4})) << stored;
    }
    EXPECT_NE(LogText().find("WARNING: Invalid blood type."), std::string::npos);
    SetVariable(kBloodType, 0);
}

TEST_F(ChargenPanelsTest, TheChosenTypesButtonRunsToItsLastFrameAndCommitWritesTheType)
{
    RenaiWidgetCharGenBlood& panel = Blood();
    SetVariable(kBloodType, 1);
    Open(panel);
    RenaiButtonAnimationManager* animations = RenaiButtonAnimationManager::GetSingleton();
    // Runs the animations long enough to reach their end, then lists the four buttons' images in
    // the order of types 1 to 4. A chosen button rests on frame 8, the others on frame 1.
    auto frames = [&] {
        for (int i = 0; i < 40; ++i)
            animations->Tick();
        std::string shown;
        for (int type = 1; type <= 4; ++type)
            shown += ToStd(panel.GetTypeButton(type)->getProperty("NormalImage")) + " ";
        return shown;
    };
    EXPECT_EQ(frames(), "circle/8 circle/1 circle/1 circle/1 ");
    ClickButton(panel.GetTypeButton(4));
    EXPECT_EQ(frames(), "circle/1 circle/1 circle/1 circle/8 ");
    // Clicking the type already chosen must neither clear it nor leave its animation on another
    // frame.
    ClickButton(panel.GetTypeButton(4));  // the chosen one again
    EXPECT_EQ(panel.GetBloodType(), 4);
    EXPECT_EQ(frames(), "circle/1 circle/1 circle/1 circle/8 ");
    EXPECT_EQ(Text(panel.GetWindow()->getChild("textBloodType")).rfind("You are a peacemaker", 0),
              0u);
    EXPECT_TRUE(panel.IsWaitingForInput()) << "a type is no answer to the script";
    // Until Commit the choice lives in the panel only; this step copies it to the story's
    // variable.
    panel.CmdCustom(9, 2, 7);
    EXPECT_EQ(Variable(kBloodType), 4);
    // No Back, Next or Done was pressed, so the panel is still waiting for the player. The wait is
    // ended by hand, here and at the end of other tests, before the panel is destroyed.
    panel.GotInput();
}

// The type buttons answer the push button's click; Return runs the same handler.
TEST_F(ChargenPanelsTest, ReturnPressesTheClickButtons)
{
    RenaiWidgetCharGenBlood& panel = Blood();
    SetVariable(kBloodType, 1);
    Open(panel);
    CEGUI::KeyEventArgs key(panel.GetWindow());
    key.scancode = CEGUI::Key::Tab;
    // The number of Tabs is capped so that a broken walk fails at the assertion below instead of
    // looping for ever.
    for (int i = 0; i < 8 && ToStd(panel.GetWindow()->getActiveChild()->getName()) != "buttonB";
         ++i)
        panel.Notify(key);
    ASSERT_EQ(ToStd(panel.GetHoveredChild()->getName()), "buttonB");
    // Created after the Tabs, so the list holds only what Return causes. A single entry also shows
    // that the handler does not run twice for one key.
    ClickRecorder clicks(panel.GetWindow());
    key.scancode = CEGUI::Key::Return;
    panel.Notify(key);
    EXPECT_EQ(clicks.Take(), std::vector<std::string>{"buttonB"});
    EXPECT_EQ(panel.GetBloodType(), 2);
    panel.GotInput();
}

// ---- stats ----

TEST_F(ChargenPanelsTest, CostsAndRefunds)
{
    // Each row is a value, the cost of raising it by one and the refund for lowering it by one.
    // The cost is twice the value, with 2 for the step from 0, and the refund of a value is the
    // cost of the step below: going from 3 to 2 gives back 4, what 2 to 3 cost. 0x7FFFFFFF marks a
    // step that does not exist; no number of points can pay it, so a plain comparison refuses it.
    const int cases[][3] = {{-1, RenaiWidgetCharGenStats::theNoStep, 0x7FFFFFFF},
                            {0, 2, 0x7FFFFFFF},
                            {1, 2, 2},
                            {2, 4, 2},
                            {3, 6, 4},
                            {8, 16, 14},
                            {9, 0x7FFFFFFF, 16},
                            {10, 0x7FFFFFFF, 0x7FFFFFFF}};
    int total = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ(RenaiWidgetCharGenStats::GetCost(c[0]), c[1]) << c[0];
        EXPECT_EQ(RenaiWidgetCharGenStats::GetRefund(c[0]), c[2]) << c[0];
    }
    // From 0 to 9 the steps cost 2 + 2 + 4 + 6 + 8 + 10 + 12 + 14 + 16 = 74.
    for (int v = 0; v < 9; ++v)
        total += RenaiWidgetCharGenStats::GetCost(v);
    EXPECT_EQ(total, 74);
}

TEST_F(ChargenPanelsTest, SliderPositionsCommitAsPairsInTheStatBlocksWords)
{
    RenaiWidgetCharGenStats& panel = Stats();
    panel.CmdCustom(9, 4, 6);
    // Position, low pair, high pair. The pair is 5 minus and 5 plus the position, so it always
    // adds up to 10: position 2 gives 3 and 7.
    const int cases[][3] = {{2, 3, 7}, {-2, 7, 3}, {0, 5, 5}};
    for (const auto& c : cases)
    {
        panel.SetSlider(1, c[0]);
        // Charm gets the mirrored position and another value than Fitness, so words written into
        // the wrong stat's block or in the wrong order show up. Row IDs 1, 4, 7 and 10 have their
        // blocks of five words at positions 1, 6, 11 and 16.
        panel.SetSlider(10, -c[0]);
        panel.SetStat(1, 4);
        panel.SetStat(10, 6);
        panel.CmdCustom(9, 4, 7);
        EXPECT_EQ(StatWord(1), 4);  // Fitness: value, low pair, high pair
        EXPECT_EQ(StatWord(4), c[1]) << c[0];
        EXPECT_EQ(StatWord(5), c[2]) << c[0];
        EXPECT_EQ(StatWord(16), 6);  // Charm
        EXPECT_EQ(StatWord(19), c[2]) << -c[0];
        EXPECT_EQ(StatWord(20), c[1]) << -c[0];
        panel.CmdCustom(9, 4, 6);  // and read back
        EXPECT_EQ(panel.GetSlider(1), c[0]);
        EXPECT_EQ(panel.GetSlider(10), -c[0]);
        EXPECT_EQ(panel.GetStat(1), 4);
    }
}

TEST_F(ChargenPanelsTest, PlusAndMinusFollowThePointsAndTheValuesAtInit)
{
    RenaiWidgetCharGenStats& panel = Stats();
    // Written before Open, because Init takes these values as the floor below which minus may not
    // go.
    SerdesStatWordSet(&Player()->stats, 1, 2);  // Fitness
    SerdesStatWordSet(&Player()->stats, 6, 9);  // Intelligence
    SetVariable(kFreeStatPoints, 4);
    Open(panel);
    auto enabled = [&](int row, const char* button) {
        return !panel.GetRowChild(row, button)->isDisabled();
    };
    CEGUI::Window* points = panel.GetWindow()->getChild("pointsremaining");
    EXPECT_EQ(Text(points), "Points left: 4");
    EXPECT_TRUE(enabled(1, "plus")) << "cost 4";
    EXPECT_FALSE(enabled(1, "minus")) << "at its value at Init";
    EXPECT_EQ(Text(panel.GetRowChild(4, "label")), "Intelligence (MAX)");
    EXPECT_FALSE(enabled(4, "plus"));

    // The step from 2 to 3 costs 4 and uses up all the points. The label then shows the price of
    // the next step, 6.
    ClickButton(panel.GetRowChild(1, "plus"));
    EXPECT_EQ(panel.GetStat(1), 3);
    EXPECT_EQ(Text(panel.GetRowChild(1, "label")), "Fitness (Cost: 6)");
    EXPECT_EQ(Text(points), "Points left: 0");
    // With 0 points left no step can be paid, the cheapest being 2, so the plus of every row goes
    // dark, not just that of the row clicked.
    for (int row : {1, 4, 7, 10})
        EXPECT_FALSE(enabled(row, "plus")) << row;
    EXPECT_TRUE(enabled(1, "minus"));

    // The quirks panel spent points meanwhile: the refund would pass the points at Init.
    panel.SetPointsRemaining(1);
    // OnShow works out the buttons again after the points were changed from outside. Lowering 3
    // refunds 4, and 1 + 4 = 5 would be more than the 4 points there were at Init, so minus is
    // refused.
    panel.OnShow();
    EXPECT_FALSE(enabled(1, "minus"));
    panel.SetPointsRemaining(0);
    // With 0 points the refund comes to exactly 4, which is allowed again.
    panel.OnShow();
    ClickButton(panel.GetRowChild(1, "minus"));
    EXPECT_EQ(panel.GetStat(1), 2);
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 4);
    EXPECT_FALSE(enabled(1, "minus"));
    panel.GotInput();
}

TEST_F(ChargenPanelsTest, AReleasedSliderRestsOnAQuarter)
{
    RenaiWidgetCharGenStats& panel = Stats();
    auto* slider = static_cast<CEGUI::Slider*>(panel.GetRowChild(7, "slider"));
    // The thumb does not go to the nearest quarter: 0.05 past a quarter it falls back, 0.1 past it
    // goes on to the next. So 0.55 returns to 0.5 while 0.6, though nearer to 0.5, moves up to
    // 0.75. The five rests match the five positions from -2 to 2.
    const float cases[][2] = {{0.05f, 0.0f}, {0.1f, 0.25f}, {0.55f, 0.5f},
                              {0.6f, 0.75f}, {0.8f, 0.75f}, {0.85f, 1.0f}};
    for (const auto& c : cases)
    {
        slider->setCurrentValue(c[0]);
        CEGUI::WindowEventArgs args(slider);
        // Setting the value only moves the thumb; the snap belongs to the end of the drag, so that
        // event is fired by hand.
        slider->fireEvent(CEGUI::Slider::EventThumbTrackEnded, args, CEGUI::Slider::EventNamespace);
        EXPECT_FLOAT_EQ(slider->getCurrentValue(), c[1]) << c[0];
    }
}

TEST_F(ChargenPanelsTest, InfoButtonsReleaseTheScriptAndLeaveThePanelEnabled)
{
    RenaiWidgetCharGenStats& panel = Stats();
    const struct
    {
        int row;
        uint32_t variable;
    } cases[] = {{1, kFitnessInfo}, {4, kIntelligenceInfo}, {7, kCreativityInfo}, {10, kCharmInfo}};
    for (const auto& c : cases)
    {
        // Opened anew for each button: Enable has to clear all four variables, or the script would
        // find the answer of the previous round.
        Open(panel);
        for (const auto& other : cases)
            EXPECT_EQ(Variable(other.variable), 0) << "Enable clears them";
        ClickButton(panel.GetRowChild(c.row, "info"));
        EXPECT_EQ(Variable(c.variable), 1) << c.row;
        // An info button ends the wait so that the script can show its text, but unlike Done it
        // leaves the panel enabled.
        EXPECT_FALSE(EngineBusy());
        EXPECT_FALSE(panel.GetWindow()->isDisabled());
    }
}

// The stats by the keys alone: Tab reaches them after the panel's buttons; the arrows walk each
// stat's minus, plus and info and its slider below, passing over what is disabled; Return spends
// and refunds as the mouse's click does, and a plus out of points refuses; Left and Right move a
// slider; past the last stop, and by Tab, the keys go on through the buttons.
TEST_F(ChargenPanelsTest, TheKeysReachEveryStatsButtonAndSlider)
{
    RenaiWidgetCharGenStats& panel = Stats();
    // Positions 1, 6, 11 and 16 are the values of Fitness, Intelligence, Creativity and Charm.
    // Intelligence at 9 has neither plus nor minus, which gives the walk disabled buttons to pass
    // over.
    for (const auto& [position, value] : {std::pair{1, 2}, {6, 9}, {11, 0}, {16, 0}})
        SerdesStatWordSet(&Player()->stats, position, static_cast<int16_t>(value));
    // A high pair of 5 is the middle, so all four sliders start at position 0.
    for (int highPair : {5, 10, 15, 20})
        SerdesStatWordSet(&Player()->stats, highPair, 5);
    SetVariable(kFreeStatPoints, 6);
    Open(panel);
    const auto row = [&](int id, const char* name) { return panel.GetRowChild(id, name); };
    const auto button = [&](const char* name) { return panel.GetWindow()->getChild(name); };
    // The tint may not exist as a window, in which case it counts as not shown.
    const CEGUI::Window* tint = findWindow(panel.GetWindow(), "keyhighlight");
    const auto tinted = [tint] { return tint != nullptr && tint->isVisible(); };
    using K = CEGUI::Key;
    // Each row is a key and the state after it, so every row builds on the ones before. The points
    // run 6, then 2 once Fitness goes from 2 to 3 for 4; the second Return changes nothing, since
    // 6 are needed; minus brings back 6; Creativity from 0 to 1 costs 2 and leaves 4. A button
    // that its own press disables keeps the light, and the next arrow goes on from there.
    const struct
    {
        K::Scan key;
        bool shift;
        CEGUI::Window* lit;
        int fitness, fitnessSlider, creativity, points;
    } steps[] = {
        {K::Tab, false, button("buttonChoose"), 2, 0, 0, 6},
        {K::Tab, false, button("buttonBack"), 2, 0, 0, 6},
        {K::Tab, false, button("buttonNext"), 2, 0, 0, 6},
        // Fitness's minus is at its value at Init.
        {K::Tab, false, row(1, "plus"), 2, 0, 0, 6},
        {K::Return, false, row(1, "plus"), 3, 0, 0, 2},
        {K::Return, false, row(1, "plus"), 3, 0, 0, 2},
        {K::ArrowLeft, false, row(1, "minus"), 3, 0, 0, 2},
        {K::Return, false, row(1, "minus"), 2, 0, 0, 6},
        {K::ArrowRight, false, row(1, "plus"), 2, 0, 0, 6},
        {K::ArrowRight, false, row(1, "info"), 2, 0, 0, 6},
        {K::ArrowRight, false, row(1, "slider"), 2, 0, 0, 6},
        {K::ArrowRight, false, row(1, "slider"), 2, 1, 0, 6},
        {K::ArrowLeft, false, row(1, "slider"), 2, 0, 0, 6},
        {K::ArrowLeft, false, row(1, "slider"), 2, -1, 0, 6},
        // Intelligence is at its most and at its value at Init: only its info takes the keys.
        {K::ArrowDown, false, row(4, "info"), 2, -1, 0, 6},
        {K::ArrowUp, false, row(1, "slider"), 2, -1, 0, 6},
        {K::ArrowDown, false, row(4, "info"), 2, -1, 0, 6},
        {K::ArrowDown, false, row(4, "slider"), 2, -1, 0, 6},
        {K::ArrowDown, false, row(7, "plus"), 2, -1, 0, 6},
        {K::Return, false, row(7, "plus"), 2, -1, 1, 4},
        {K::ArrowDown, false, row(7, "slider"), 2, -1, 1, 4},
        {K::ArrowDown, false, row(10, "plus"), 2, -1, 1, 4},
        {K::ArrowDown, false, row(10, "slider"), 2, -1, 1, 4},
        {K::ArrowDown, false, button("buttonChoose"), 2, -1, 1, 4},
        {K::ArrowUp, false, row(10, "slider"), 2, -1, 1, 4},
        {K::Tab, false, button("buttonChoose"), 2, -1, 1, 4},
        {K::Tab, true, row(10, "slider"), 2, -1, 1, 4},
        {K::Tab, true, button("buttonNext"), 2, -1, 1, 4},
    };
    int index = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(index++);
        Key(panel, step.key, step.shift);
        // Fatal, because once the light is in the wrong place every later step would fail as well.
        ASSERT_EQ(panel.GetHoveredChild(), step.lit) << ToStd(panel.GetHoveredChild()->getName());
        EXPECT_EQ(panel.GetStat(1), step.fitness);
        EXPECT_EQ(panel.GetSlider(1), step.fitnessSlider);
        EXPECT_EQ(panel.GetStat(7), step.creativity);
        EXPECT_EQ(Variable(kFreeStatPointsTemp), step.points);
        // A stat's button shows its hover; a slider, which has none, the tint.
        const bool slider = dynamic_cast<CEGUI::Slider*>(step.lit) != nullptr;
        EXPECT_EQ(tinted(), slider);
        // Only buttons inside a stat's row are checked for the hover look here; the panel's own
        // buttons are direct children of its window.
        if (step.lit->getParent() != panel.GetWindow() && !slider)
        {
            EXPECT_TRUE(isButtonHovering(step.lit));
        }
    }
    // The walk pressed this plus and moved on; its hover look must have gone with the light.
    EXPECT_FALSE(isButtonHovering(row(7, "plus")));

    // The character sheet's sliders are disabled: the keys pass over them.
    SetVariable(kStatSlidersEnabled, 0);
    // Init applies the slider switch and also drops the uncommitted point in Creativity, so the
    // values are the stored ones again and 6 points are left.
    panel.CmdCustom(9, 4, 6);
    Key(panel, K::Tab);
    ASSERT_EQ(panel.GetHoveredChild(), row(1, "plus"));
    Key(panel, K::ArrowDown);
    EXPECT_EQ(panel.GetHoveredChild(), row(4, "info"));
    // Left from Intelligence's info finds its plus and minus disabled and no slider in between, so
    // it goes back as far as Fitness's info.
    Key(panel, K::ArrowLeft);
    EXPECT_EQ(panel.GetHoveredChild(), row(1, "info"));
    Key(panel, K::ArrowRight);
    EXPECT_EQ(panel.GetHoveredChild(), row(4, "info"));
    Key(panel, K::ArrowDown);
    EXPECT_EQ(panel.GetHoveredChild(), row(7, "info")) << "no slider between";
    panel.GotInput();
}

// An info button pressed by the keys: the script disables the panel, its answer takes the
// activation elsewhere, and the panel is enabled again; the keys go on from the info button.
TEST_F(ChargenPanelsTest, TheKeysGoOnFromTheInfoButtonAfterTheScriptsAnswer)
{
    RenaiWidgetCharGenStats& panel = Stats();
    // The dearest step costs 16, so with 20 points the plus of a stat below its maximum can be
    // paid and takes part in the walk.
    SetVariable(kFreeStatPoints, 20);
    Open(panel);
    // Shift-Tab from a freshly opened panel enters the walk at its end, which is the last row's
    // slider.
    Key(panel, CEGUI::Key::Tab, true);  // Charm's slider
    Key(panel, CEGUI::Key::ArrowUp);
    Key(panel, CEGUI::Key::ArrowRight);
    ASSERT_EQ(panel.GetHoveredChild(), panel.GetRowChild(10, "info"));
    Key(panel, CEGUI::Key::Return);
    EXPECT_EQ(Variable(kCharmInfo), 1);
    // What the script does around its answer: disable, show something else that takes the
    // activation, enable. The panel has to remember the lit button across all three.
    panel.CmdCustom(9, 4, 5);
    CEGUI::Window* answer = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
    Root()->addChild(answer);
    answer->activate();
    panel.CmdCustom(9, 4, 4);
    Key(panel, CEGUI::Key::ArrowLeft);
    // Left from info is plus. Had the place been lost, the arrow would have started again from
    // somewhere else in the walk.
    EXPECT_EQ(panel.GetHoveredChild(), panel.GetRowChild(10, "plus"));
    CEGUI::WindowManager::getSingleton().destroyWindow(answer);
    panel.GotInput();
}

// The pointer on Next, then Tab: the keys light the button after it and Next keeps no hover look
// of the pointer's, one button lit.
TEST_F(ChargenPanelsTest, AfterThePointerTheKeysTakeItsHoverLookOffTheButtonItLit)
{
    RenaiWidgetCharGenStats& panel = Stats();
    SetVariable(kFreeStatPoints, 20);
    Open(panel);
    CEGUI::Window* next = panel.GetWindow()->getChild("buttonNext");
    // The button's area on screen, so that the pointer really lands on its middle and the hover
    // comes from the toolkit's own hit test.
    const CEGUI::Rectf area = next->getUnclippedOuterRect().get();
    RenaiWidgetFrame::MovePointer(area.left() + area.getWidth() / 2,
                                  area.top() + area.getHeight() / 2);
    ASSERT_TRUE(isButtonHovering(next)) << "the pointer's hover";
    Key(panel, CEGUI::Key::Tab);
    EXPECT_NE(panel.GetHoveredChild(), next);
    EXPECT_FALSE(isButtonHovering(next));
    // Moves the pointer to the corner so that it does not go on hovering over this panel's button.
    RenaiWidgetFrame::MovePointer(1, 1);
    panel.GotInput();
}

TEST_F(ChargenPanelsTest, ChooseMovesOnlyTheSlidersAlsoWhileTheyAreDisabled)
{
    RenaiWidgetCharGenStats& panel = Stats();
    SetVariable(kStatSlidersEnabled, 0);
    SetVariable(kFreeStatPoints, 9);
    Open(panel);
    for (int row : {1, 4, 7, 10})
        EXPECT_TRUE(panel.GetRowChild(row, "slider")->isDisabled()) << row;
    // Choose must not touch the bought values or the points; both are compared again after the
    // clicks.
    const int stat = panel.GetStat(7);
    std::set<int> positions;
    // Five positions over sixty clicks: with even odds, the chance of missing any one of them is
    // below 1 in 100,000. Each click draws for all the sliders; Creativity's stands for them.
    for (int i = 0; i < 60; ++i)
    {
        ClickButton(panel.GetWindow()->getChild("buttonChoose"));
        positions.insert(panel.GetSlider(7));
    }
    EXPECT_EQ(positions, (std::set<int>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(panel.GetStat(7), stat);
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 9);
    panel.GotInput();
}

TEST_F(ChargenPanelsTest, ASavedSliderPairOutOfRangeGivesTheMiddle)
{
    RenaiWidgetCharGenStats& panel = Stats();
    // Only high pairs from 3 to 7 belong to a position. 9 would be position 4 and 2 would be -3,
    // and the lowest 16-bit number checks that the conversion copes with the extreme. Each gives
    // 0, not the nearest end.
    for (int16_t pair : {9, 2, -32768})
    {
        SerdesStatWordSet(&Player()->stats, 15, pair);  // Creativity's high pair
        panel.CmdCustom(9, 4, 6);
        EXPECT_EQ(panel.GetSlider(7), 0) << pair;
    }
    EXPECT_NE(LogText().find("Invalid slider pair of creativity (9)"), std::string::npos);
}

// ---- quirks ----

class QuirksTest : public ChargenPanelsTest
{
protected:
    // Opens the chart with the given points and waits until the quirks have grown to their sizes,
    // because a press during that time is ignored. Cell, Arrow, Label and Buy work on the panel
    // made here, so this call comes first.
    RenaiWidgetCharGenQuirks& OpenQuirks(int points)
    {
        RenaiWidgetCharGenQuirks& panel = Quirks();
        SetVariable(kFreeStatPoints, static_cast<int16_t>(points));
        Open(panel);
        TickMovers(kGrow);
        return panel;
    }
    // Cells are numbered row by row, three to a row: id = 3 * row + level. Cell 7 is row 2, level
    // 1, which is Attentive.
    CEGUI::Window* Cell(int id) { return myQuirks->GetCell(static_cast<unsigned>(id)); }
    CEGUI::Window* Arrow(int id) { return RenaiWidgetCharGenQuirks::GetButton(Cell(id)); }
    static float Scale(CEGUI::Window* cell)
    {
        // Compares the width now with the width remembered for the cell. A row's highest held
        // quirk stands at 1.0, the others at 0.8.
        return getRelativeWidth(cell) / getRememberedRelativeWidth(cell);
    }
    std::string Label(int row)
    {
        return Text(myQuirks->GetWindow()->getChild("quirkLabel")->getChildAtIdx(row));
    }
    void Buy(int id)
    {
        // The same button buys while it shows a plus and sells while it shows a minus, so this
        // also sells. The growth is run to its end, or the next press would be dropped.
        PressArrow(Arrow(id));
        TickMovers(kGrow);
    }
};

TEST_F(QuirksTest, AFreshChartShowsLevelZeroHeldAndTheNextLevelForSale)
{
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(20);
    const char* names[] = {"Lazy", "Jinxed", "Scatterbrained", "Amnesic"};
    const char* level1[] = {"Determined", "Lucky", "Attentive", "Forgetful"};
    const char* level2[] = {"Ambitious", "Charmed", "Focused", "Encyclopaedic"};
    // Green is held, red is the next level up and gray is out of reach. Level 2 is gray even with
    // enough points, because level 1 has to be held first.
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(Image(Cell(3 * row)), std::string("quirks/QuirksGreen") + names[row]);
        EXPECT_FLOAT_EQ(Scale(Cell(3 * row)), 1.0f);
        EXPECT_EQ(Label(row), names[row]);
        EXPECT_EQ(Image(Cell(3 * row + 1)), std::string("quirks/QuirksRed") + level1[row]);
        EXPECT_NEAR(Scale(Cell(3 * row + 1)), 0.8f, 1e-4);
        EXPECT_TRUE(Arrow(3 * row + 1)->isVisible());
        EXPECT_EQ(Image(Arrow(3 * row + 1)), "quirks/QuirksPlus");
        EXPECT_EQ(Image(Cell(3 * row + 2)), std::string("quirks/QuirksGray") + level2[row]);
        EXPECT_FALSE(Arrow(3 * row + 2)->isVisible());
    }
    EXPECT_EQ(panel.GetBorder()->getParent(), Cell(0));
    CEGUI::Window* info = panel.GetWindow()->getChild("quirkInfo");
    EXPECT_EQ(Text(info->getChild("trait")), "Quirk: Lazy");
    EXPECT_EQ(Text(info->getChild("cost")), "Cost: 0");
    EXPECT_EQ(Text(info->getChild("effect")), "You are extremely lazy and don't get much done.");
    EXPECT_EQ(Image(info->getChild("image")), "quirks/QuirksGreenLazy");
    EXPECT_EQ(Text(panel.GetWindow()->getChild("textPointsAvailable")), "Points left: 20");

    // Too few points for a level: gray, without a plus.
    SetVariable(kFreeStatPoints, 9);
    // Init is enough to take in the new number of points. Determined costs 10, one more than the 9
    // there are, while Attentive's 8 can still be paid.
    panel.CmdCustom(9, 3, 6);
    EXPECT_TRUE(Arrow(7)->isVisible()) << "Attentive costs 8";
    EXPECT_FALSE(Arrow(1)->isVisible());
    EXPECT_EQ(Image(Cell(1)), "quirks/QuirksGrayDetermined");
    panel.GotInput();
}

TEST_F(QuirksTest, BuyingAndSellingMoveThePointsTheImagesAndTheLabel)
{
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(20);
    // 20 - 10 = 10. Determined becomes the highest held quirk of its row, so it grows to full size
    // and Lazy, though still held, shrinks.
    Buy(1);
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 10);
    EXPECT_EQ(Image(Cell(1)), "quirks/QuirksGreenDetermined");
    EXPECT_FLOAT_EQ(Scale(Cell(1)), 1.0f);
    EXPECT_NEAR(Scale(Cell(0)), 0.8f, 1e-4);
    EXPECT_EQ(Label(0), "Determined");
    EXPECT_EQ(Image(Arrow(1)), "quirks/QuirksMinus");
    // Red shows that the level below is held, the missing plus that the points do not suffice: the
    // two are independent of each other.
    EXPECT_EQ(Image(Cell(2)), "quirks/QuirksRedAmbitious");
    EXPECT_FALSE(Arrow(2)->isVisible()) << "12 > 10";
    EXPECT_FALSE(Arrow(4)->isVisible()) << "Lucky: 12 > 10";
    EXPECT_TRUE(Arrow(7)->isVisible()) << "Attentive: 8";
    EXPECT_EQ(Text(panel.GetWindow()->getChild("textPointsAvailable")), "Points left: 10");

    // Selling a level sells the one above it with it.
    panel.SetPointsRemaining(22);
    // The points were set behind the chart's back, so it has to work out again which arrows to
    // show. Ambitious then costs 12 of the 22.
    panel.UpdateQuirks();
    Buy(2);
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 10);
    EXPECT_EQ(Label(0), "Ambitious");
    // The arrow of cell 1 is a minus now. Without Determined Ambitious cannot be held, so both
    // prices come back: 10 + 10 + 12 = 32.
    Buy(1);
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 32);
    EXPECT_EQ(Image(Cell(2)), "quirks/QuirksGrayAmbitious");
    EXPECT_FALSE(Arrow(2)->isVisible());
    EXPECT_EQ(Image(Cell(1)), "quirks/QuirksRedDetermined");
    EXPECT_EQ(Label(0), "Lazy");
    EXPECT_FLOAT_EQ(Scale(Cell(0)), 1.0f);
    EXPECT_NEAR(Scale(Cell(2)), 0.8f, 1e-4);
    panel.GotInput();
}

TEST_F(QuirksTest, WhatIsHeldFollowsEachBuyAndSellIntoTheCommit)
{
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(40);
    // Row 0 (Lazy, Determined, Ambitious) and Attentive: the arrow pressed, then what is held.
    const struct
    {
        int arrow;
        bool held[4];  // ids 0, 1, 2, 7
    } steps[] = {
        {1, {true, true, false, false}}, {2, {true, true, true, false}},
        {7, {true, true, true, true}},   {1, {true, false, false, true}},
        {1, {true, true, false, true}},  {7, {true, true, false, false}},
    };
    // The fifth step is the telling one: buying Determined again must not bring Ambitious back
    // with it. Lazy, level 0, stays held throughout.
    for (const auto& step : steps)
    {
        Buy(step.arrow);
        int i = 0;
        for (int id : {0, 1, 2, 7})
            EXPECT_EQ(panel.IsObtained(id), step.held[i++])
                << "arrow " << step.arrow << ", id " << id;
    }
    panel.CmdCustom(9, 3, 7);
    EXPECT_EQ(Variable(kQuirkDetermined), 1);
    EXPECT_EQ(Variable(kQuirkAmbitious), 0);
    EXPECT_EQ(Variable(kQuirkAttentive), 0);
}

TEST_F(QuirksTest, AQuirkTheStoryGrantsIsLockedButTheNextCanBeBought)
{
    // Set before the panel is opened, because Init decides from the variables which quirks are the
    // story's and hides their arrows.
    SetVariable(kQuirkDetermined, 1);
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(30);
    EXPECT_EQ(Image(Cell(1)), "quirks/QuirksGreenDetermined");
    EXPECT_EQ(Label(0), "Determined");
    EXPECT_FALSE(Arrow(1)->isVisible());
    ASSERT_TRUE(Arrow(2)->isVisible());
    Buy(2);
    // 30 - 12 = 18: only Ambitious is charged, and the granted Determined costs nothing.
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 18);
    Buy(7);
    EXPECT_FALSE(Arrow(1)->isVisible()) << "hidden for the whole visit";
    panel.GotInput();
}

TEST_F(QuirksTest, ClicksWhileAnythingMovesDoNothing)
{
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(20);
    // Cell 9 lies in another row than the arrow pressed, which shows that the block holds for the
    // whole chart and not just for the cell that moves.
    panel.QuirkGrower(Cell(9), 1.0f);  // any mover at all
    // PressArrow and not Buy, since Buy would tick the mover to its end.
    PressArrow(Arrow(1));
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 20);
    EXPECT_EQ(Image(Cell(1)), "quirks/QuirksRedDetermined");
    TickMovers(kGrow);
    PressArrow(Arrow(1));
    EXPECT_EQ(Variable(kFreeStatPointsTemp), 10);
    panel.GotInput();
}

TEST_F(QuirksTest, HoverGlowsAndAClickedQuirkTakesTheBorderAndTheInfo)
{
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(20);
    fireMouseEvent(Arrow(4), CEGUI::Window::EventMouseEntersSurface);
    EXPECT_EQ(Image(Arrow(4)), "quirks/QuirksPlusGlow");
    fireMouseEvent(Arrow(4), CEGUI::Window::EventMouseLeavesSurface);
    EXPECT_EQ(Image(Arrow(4)), "quirks/QuirksPlus");
    Click(Cell(5));  // through the toolkit's own input
    // Cell 5 is neither held nor for sale, yet its info can be read. The info image is the green
    // one whatever the cell's own colour.
    EXPECT_EQ(panel.GetBorder()->getParent(), Cell(5));
    CEGUI::Window* info = panel.GetWindow()->getChild("quirkInfo");
    EXPECT_EQ(Text(info->getChild("trait")), "Quirk: Charmed");
    EXPECT_EQ(Text(info->getChild("cost")), "Cost: 15");
    EXPECT_EQ(Image(info->getChild("image")), "quirks/QuirksGreenCharmed");
    panel.GotInput();
}

// The chart by the keys alone: Tab reaches it after the panel's buttons; the arrows walk the
// quirks and the arrows between them, passing over hidden arrows; Return on an arrow buys or
// sells as the mouse's click does, and on a quirk shows its info; past the first row the keys go
// back to the buttons. A lit arrow glows, a lit quirk is tinted; the pointer takes both away.
TEST_F(QuirksTest, TheKeysBuySellAndShowQuirksAsTheMouseDoes)
{
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(20);
    const CEGUI::Window* tint = findWindow(panel.GetWindow(), "keyhighlight");
    const auto tinted = [tint] { return tint != nullptr && tint->isVisible(); };
    CEGUI::Window* trait = panel.GetWindow()->getChild("quirkInfo/trait");
    using K = CEGUI::Key;
    // Each row is a key and the state after it. A row of the chart is walked as quirk, arrow,
    // quirk, arrow, quirk, less the hidden arrows. The points run 20, then 10 with Determined
    // bought, 2 with Attentive and 12 with Determined sold. With 2 points left Lucky's plus is
    // hidden, so Up from Attentive's arrow lands on cell 3.
    const struct
    {
        K::Scan key;
        CEGUI::Window* lit;
        int points;
        const char* info;  // the quirk the info pane shows
    } steps[] = {
        {K::Tab, panel.GetWindow()->getChild("buttonBack"), 20, "Lazy"},
        {K::Tab, panel.GetWindow()->getChild("buttonNext"), 20, "Lazy"},
        {K::Tab, Cell(0), 20, "Lazy"},
        {K::ArrowRight, Arrow(1), 20, "Lazy"},
        {K::Return, Arrow(1), 10, "Lazy"},  // Determined bought
        {K::ArrowRight, Cell(1), 10, "Lazy"},
        // Ambitious's plus is hidden (12 > 10).
        {K::ArrowRight, Cell(2), 10, "Lazy"},
        {K::Return, Cell(2), 10, "Ambitious"},
        {K::ArrowDown, Cell(5), 10, "Ambitious"},
        {K::ArrowLeft, Cell(4), 10, "Ambitious"},
        {K::ArrowDown, Cell(7), 10, "Ambitious"},
        {K::ArrowLeft, Arrow(7), 10, "Ambitious"},
        {K::Return, Arrow(7), 2, "Ambitious"},  // Attentive bought
        {K::ArrowUp, Cell(3), 2, "Ambitious"},
        {K::ArrowUp, Cell(0), 2, "Ambitious"},
        {K::ArrowRight, Arrow(1), 2, "Ambitious"},
        {K::Return, Arrow(1), 12, "Ambitious"},  // Determined sold
        {K::ArrowUp, panel.GetWindow()->getChild("buttonNext"), 12, "Ambitious"},
    };
    int index = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(index++);
        Key(panel, step.key);
        // Ends the growth a purchase starts; otherwise the next Return could fall into it and be
        // ignored.
        TickMovers(kGrow);
        ASSERT_EQ(panel.GetHoveredChild(), step.lit) << ToStd(panel.GetHoveredChild()->getName());
        EXPECT_EQ(Variable(kFreeStatPointsTemp), step.points);
        EXPECT_EQ(Text(trait), std::string("Quirk: ") + step.info);
        const bool inChart = step.lit->getParent() != panel.GetWindow();
        EXPECT_EQ(tinted(), inChart);
        // Exactly the lit arrow glows: one that keeps its glow after the light has moved on fails
        // here too.
        for (int id : {1, 7})
            EXPECT_EQ(Image(Arrow(id)).find("Glow") != std::string::npos, Arrow(id) == step.lit)
                << id;
    }
    // Walking over the quirks does not move the border; it stays where Return last chose a quirk,
    // on Ambitious.
    EXPECT_EQ(panel.GetBorder()->getParent(), Cell(2));
    panel.CmdCustom(9, 3, 7);
    EXPECT_EQ(Variable(kQuirkDetermined), 0);
    EXPECT_EQ(Variable(kQuirkAttentive), 1);
    EXPECT_EQ(Variable(kFreeStatPoints), 12);

    // Back in the chart the pointer takes the light.
    Key(panel, K::ArrowDown);
    ASSERT_EQ(panel.GetHoveredChild(), Cell(0));
    Key(panel, K::ArrowRight);
    ASSERT_EQ(Image(Arrow(1)), "quirks/QuirksPlusGlow");
    // Any move of the pointer ends the keys' light: the tint goes, the arrow loses its glow and no
    // child counts as hovered until the next key.
    RenaiWidgetFrame::MovePointer(2, 2);
    EXPECT_FALSE(tinted());
    EXPECT_EQ(Image(Arrow(1)), "quirks/QuirksPlus");
    EXPECT_EQ(panel.GetHoveredChild(), nullptr);
    panel.GotInput();
}

TEST_F(QuirksTest, CommitWritesEveryQuirkVariableAndTheOverviewShowsTheHighestHeld)
{
    // The story grants level 2 alone. The chart counts the level below as held too, which is why
    // Lucky is expected as 1 after the commit.
    SetVariable(kQuirkCharmed, 1);
    RenaiWidgetCharGenQuirks& panel = OpenQuirks(20);
    Buy(1);
    // Changed after Init, so the panel knows nothing of it. Commit must write 0 over it: it writes
    // all eight variables, not only those bought.
    SetVariable(kQuirkFocused, 5);  // never held here
    panel.CmdCustom(9, 3, 7);
    // In the order of kQuirkVariables: Determined was bought, Lucky and Charmed come from the
    // granted level 2. The points end at 10, so only Determined was paid for.
    const int16_t expected[] = {1, 0, 1, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(Variable(kQuirkVariables[i]), expected[i]) << i;
    EXPECT_EQ(Variable(kFreeStatPoints), 10);
    CEGUI::Window* target = panel.GetWindow()->getChild("quirkInfo/image");
    // Either variable of a row selects the row, and the image is that of the highest quirk held
    // there: Ambitious gives Determined, Lucky gives Charmed, and a row with nothing bought gives
    // its level 0.
    const struct
    {
        uint32_t variable;
        const char* image;
    } shown[] = {{kQuirkAmbitious, "QuirksGreenDetermined"},
                 {kQuirkDetermined, "QuirksGreenDetermined"},
                 {kQuirkLucky, "QuirksGreenCharmed"},
                 {kQuirkFocused, "QuirksGreenScatterbrained"},
                 {kQuirkEncyclopaedic, "QuirksGreenAmnesic"}};
    for (const auto& c : shown)
    {
        panel.SetQuirkOverview(target, c.variable);
        EXPECT_EQ(Image(target), std::string("quirks/") + c.image);
    }
    panel.SetQuirkOverview(target, kBloodType);
    EXPECT_EQ(Image(target), "quirks/QuirksGreenAmnesic") << "another id changes nothing";
    panel.GotInput();
}

// ---- overview ----

TEST_F(ChargenPanelsTest, BirthdaysEndInTheirOrdinal)
{
    // The last digit decides, except for 11, 12 and 13, which take "th" although 1, 21 and 31 take
    // "st".
    const struct
    {
        int day;
        const char* suffix;
    } cases[] = {{1, "st"},  {21, "st"}, {31, "st"}, {2, "nd"},  {22, "nd"}, {3, "rd"},
                 {23, "rd"}, {4, "th"},  {11, "th"}, {12, "th"}, {13, "th"}, {24, "th"}};
    for (const auto& c : cases)
        EXPECT_EQ(RenaiWidgetCharGenOverview::BirthdayText(1, c.day),
                  "January " + std::to_string(c.day) + c.suffix);
    EXPECT_EQ(RenaiWidgetCharGenOverview::BirthdayText(3, 3), "March 3rd");
}

TEST_F(ChargenPanelsTest, TheOverviewSummarisesWhatThePanelsShow)
{
    RenaiWidgetCharGenOverview& panel = Overview();
    // The birthday is the day of a year without a leap day, counted from 1: 31 + 28 + 3 = 62.
    SetVariable(kBirthday, 62);  // 3 March
    SetVariable(kBloodType, 3);
    SetVariable(kFreeStatPoints, 20);
    SerdesStatWordSet(&Player()->stats, 6, 5);
    // The overview reads the panels and not the variables, so each panel has to load its values
    // first.
    myBirthday->CmdCustom(9, 1, 6);
    myBlood->CmdCustom(9, 2, 6);
    myStatsPanel->CmdCustom(9, 4, 6);
    myQuirks->CmdCustom(9, 3, 6);
    // The chart's first growth must be over before the arrow is pressed; 20 - 12 then leaves the 8
    // points shown below.
    TickMovers(kGrow);
    PressArrow(RenaiWidgetCharGenQuirks::GetButton(myQuirks->GetCell(4)));  // Lucky: 12
    // Square brackets are the toolkit's markup. A name that looks like a tag must appear as typed
    // and not turn the text bold.
    myName->GetFirstNameBox()->setText("[b]Mio");
    myName->GetLastNameBox()->setText("");

    Open(panel, true, false);  // the working points, not reset by an Init
    CEGUI::Window* root = panel.GetWindow();
    EXPECT_EQ(Text(root->getChild("textName")), "??? [b]Mio");
    EXPECT_NE(root->getChild("textName")->getCustomRenderedStringParser(), nullptr)
        << "shown verbatim";
    EXPECT_EQ(Text(root->getChild("textBirthday")), "March 3rd");
    EXPECT_EQ(Text(root->getChild("textBloodType")), "AB");
    EXPECT_EQ(Text(root->getChild("textIntelligence")), "Intelligence: 5");
    EXPECT_EQ(Text(root->getChild("textPoints")), "Points Remaining: 8");
    EXPECT_EQ(Image(root->getChild("imageQuirk2")), "quirks/QuirksGreenLucky");
    EXPECT_EQ(Image(root->getChild("imageQuirk1")), "quirks/QuirksGreenLazy");
    for (const char* change : {"buttonChangeName", "buttonChangeBirthday", "buttonChangeBloodType",
                               "buttonChangeStats", "buttonChangeQuirks"})
        EXPECT_TRUE(root->getChild(change)->isVisible()) << change;

    // Change name: only its variable, the script goes on, the panel stays.
    ClickButton(root->getChild("buttonChangeName"));
    EXPECT_EQ(Variable(kChangeName), 1);
    for (uint32_t other : {kChangeBirthday, kChangeBloodType, kChangeStats, kChangeQuirks,
                           kBackPressed, kNextPressed, kDonePressed})
        EXPECT_EQ(Variable(other), 0);
    // A Change button ends the wait as Done does, but the panel stays open and enabled while the
    // script brings up the panel to change.
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(root->isDisabled());
    EXPECT_TRUE(root->isVisible());

    // A visit without Choose: only the stats and the quirks can change.
    myName->GetFirstNameBox()->setText("");
    // Now the first name is the empty one. The overview has to read the boxes again each time it
    // is shown, not only the first time.
    myName->GetLastNameBox()->setText("Sato");
    Open(panel, false);
    EXPECT_EQ(Text(root->getChild("textName")), "Sato ???");
    const bool visible[] = {false, false, false, true, true};
    const char* changes[] = {"buttonChangeName", "buttonChangeBirthday", "buttonChangeBloodType",
                             "buttonChangeStats", "buttonChangeQuirks"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(root->getChild(changes[i])->isVisible(), visible[i]) << changes[i];
    EXPECT_EQ(Variable(kChangeName), 0) << "Enable clears the change variables";
    panel.GotInput();
}

// Names wider than their box are cut with "..." on whole letters, the line inside the box; one that
// fits is shown whole.
TEST_F(ChargenPanelsTest, TheOverviewCutsALongNameWithAnEllipsis)
{
    RenaiWidgetCharGenOverview& panel = Overview();
    SetVariable(kBloodType, 1);
    // The overview needs a valid birthday and blood type to show anything at all, even where only
    // the name is tested.
    myBirthday->CmdCustom(9, 1, 6);
    myBlood->CmdCustom(9, 2, 6);
    CEGUI::Window* name = panel.GetWindow()->getChild("textName");
    // Eighty wide letters without a space to break at, a long name made of several words, and one
    // that fits.
    const struct
    {
        const char* last;
        std::string first;
    } rows[] = {{"Sato", std::string(80, 'W')},
                {"Konstantinopoulou-Vanderbilt", "Alexandrina Maximiliana"},
                {"Sato", "Mio"}};
    for (const auto& row : rows)
    {
        const std::string full = std::string(row.last) + " " + row.first;
        SCOPED_TRACE(full);
        myName->GetFirstNameBox()->setText(row.first);
        myName->GetLastNameBox()->setText(row.last);
        Open(panel, true, false);
        const std::string shown = Text(name);
        // Measured on the text as it is rendered, so the dots count towards the width too.
        EXPECT_LE(name->getRenderedString().getHorizontalExtent(name),
                  name->getPixelSize().d_width);
        // Only the short name may come out whole; if a long one did, the comparison inside would
        // fail.
        if (shown == full)
        {
            EXPECT_EQ(full, "Sato Mio") << "the long names are cut";
            continue;
        }
        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        // What is left without the dots has to be the beginning of the full name, so nothing is
        // dropped from its middle.
        EXPECT_EQ(full.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
        EXPECT_GT(shown.size(), 12u) << "the box holds more than a few letters";
        panel.GotInput();
    }
}

// Tab to a button and Return press it on the panels whose buttons answer the push button's click:
// the keys run the same handler as the mouse.
TEST_F(ChargenPanelsTest, ReturnPressesTheButtonTheTabsReachedOnEveryPanel)
{
    // Goes to HandleKey directly, one step past the Notify that the fixture's Key uses.
    const auto key = [](RenaiWidgetModalPanel& panel, CEGUI::Key::Scan code) {
        CEGUI::KeyEventArgs args(panel.GetWindow());
        args.scancode = code;
        panel.HandleKey(args);
    };
    Overview();
    myBirthday->CmdCustom(9, 1, 6);  // the overview shows what the birthday panel holds
    // The overview comes last on purpose: by then the blood panel has had its Init from its own
    // round, and without a blood type the overview could not be shown.
    const struct
    {
        RenaiWidgetModalPanel* panel;
        const char* button;
        uint32_t variable;
    } cases[] = {
        {myBlood.get(), "buttonNext", kNextPressed},
        {myStatsPanel.get(), "buttonBack", kBackPressed},
        {myQuirks.get(), "buttonNext", kNextPressed},
        {myOverview.get(), "buttonChangeName", kChangeName},
    };
    const auto hovered = [](const RenaiWidgetModalPanel* panel) {
        return panel->GetHoveredChild() ? ToStd(panel->GetHoveredChild()->getName()) : "";
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        Open(*c.panel);
        // At most nine Tabs, so a button that cannot be reached fails below instead of hanging the
        // test.
        for (int i = 0; i < 9 && hovered(c.panel) != c.button; ++i)
            key(*c.panel, CEGUI::Key::Tab);
        ASSERT_NE(c.panel->GetHoveredChild(), nullptr);
        ASSERT_EQ(ToStd(c.panel->GetHoveredChild()->getName()), c.button);
        // Listens only from here on, so the one expected name proves that Return ran the handler
        // once.
        ClickRecorder clicks(c.panel->GetWindow());
        key(*c.panel, CEGUI::Key::Return);
        EXPECT_EQ(clicks.Take(), std::vector<std::string>{c.button});
        EXPECT_EQ(Variable(c.variable), 1);
        TickMovers(kSlide);
        EXPECT_FALSE(EngineBusy()) << "the script goes on";
        c.panel->GotInput();
        // Slides the panel out before the next one opens, so that two panels never lie over each
        // other.
        c.panel->CmdCustom(9, c.panel->GetPanelId(), 2);
        TickMovers(kSlide);
    }
}

// Every panel in the modes the story opens it in: Tab, Down and Right walk every shown, enabled
// child in the layout's order and wrap; Shift-Tab, Up and Left walk back; however many hidden
// children stand together (the character sheet shows only Choose and Done).
TEST_F(ChargenPanelsTest, TheKeysWalkEveryShownChildBothWaysInEveryMode)
{
    Overview();
    myBirthday->CmdCustom(9, 1, 6);
    myBlood->CmdCustom(9, 2, 6);
    myQuirks->CmdCustom(9, 3, 6);
    myName->GetFirstNameBox()->setText("Mio");  // a blank name is not taken
    myName->GetLastNameBox()->setText("Sato");
    // Every case sets the five show variables and names the stops in tab order. A grid counts as
    // one stop, since Tab enters and leaves it as a whole.
    const struct
    {
        RenaiWidgetModalPanel* panel;
        bool back, next, choose, done, readOnly;
        std::vector<const char*> walk;  // forward from none, up to the wrap
    } cases[] = {
        // The character sheet: the stats panel with Choose and Done, its stats after them.
        {myStatsPanel.get(),
         false,
         false,
         true,
         true,
         false,
         {"buttonChoose", "buttonDone", "(grid)"}},
        {myStatsPanel.get(),
         true,
         true,
         true,
         false,
         false,
         {"buttonChoose", "buttonBack", "buttonNext", "(grid)"}},
        {myStatsPanel.get(), false, false, false, true, false, {"buttonDone", "(grid)"}},
        {myName.get(),
         false,
         true,
         true,
         false,
         false,
         {"lastName", "firstName", "buttonChoose", "buttonNext"}},
        // Read-only: the name boxes take no keys.
        {myName.get(), false, false, true, true, true, {"buttonChoose", "buttonDone"}},
        {myName.get(), false, false, false, true, false, {"lastName", "firstName", "buttonDone"}},
        {myBirthday.get(), false, false, true, true, true, {"buttonChoose", "buttonDone"}},
        {myBirthday.get(), true, true, false, false, false, {"buttonBack", "buttonNext"}},
        {myBlood.get(),
         false,
         false,
         false,
         true,
         false,
         {"buttonA", "buttonB", "buttonAB", "buttonO", "buttonDone"}},
        {myQuirks.get(), false, false, true, true, false, {"buttonDone", "(grid)"}},
        {myQuirks.get(), true, true, true, false, false, {"buttonBack", "buttonNext", "(grid)"}},
        // A visit after creation: three Change buttons hidden in a row.
        {myOverview.get(),
         false,
         false,
         false,
         true,
         false,
         {"buttonChangeStats", "buttonChangeQuirks", "buttonDone"}},
        {myOverview.get(),
         false,
         false,
         true,
         true,
         false,
         {"buttonChangeName", "buttonChangeBirthday", "buttonChangeBloodType", "buttonChangeStats",
          "buttonChangeQuirks", "buttonDone"}},
    };
    // Any stop of a panel's grid (the stats' buttons and sliders, the quirk chart) is "(grid)".
    const auto hovered = [](const RenaiWidgetModalPanel& panel) {
        const CEGUI::Window* lit = panel.GetHoveredChild();
        if (lit == nullptr)
            return std::string("(none)");
        // The panel's own stops are direct children of its window; anything lit deeper down
        // belongs to a grid.
        return lit->getParent() == panel.GetWindow() ? ToStd(lit->getName()) : "(grid)";
    };
    const auto key = [](RenaiWidgetModalPanel& panel, CEGUI::Key::Scan code, bool shift = false) {
        Key(panel, code, shift);
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index++);
        SetVariable(kShowBack, c.back);
        SetVariable(kShowNext, c.next);
        SetVariable(kShowChoose, c.choose);
        SetVariable(kShowDone, c.done);
        SetVariable(kReadOnly, c.readOnly);
        RenaiWidgetModalPanel& panel = *c.panel;
        // Without Init: the panels keep what they hold, and only the buttons shown differ from
        // case to case.
        panel.CmdCustom(9, panel.GetPanelId(), 1);
        TickMovers(kSlide);
        panel.CmdCustom(9, panel.GetPanelId(), 4);
        const size_t n = c.walk.size();
        // The walk starts wherever the pointer left the hover; from there it goes round.
        key(panel, CEGUI::Key::Tab);
        // Compares a std::string with the names, so the text is matched and not the pointers. The
        // index found is the starting point for the counting below.
        const auto first = std::find(c.walk.begin(), c.walk.end(), hovered(panel));
        ASSERT_NE(first, c.walk.end()) << hovered(panel);
        size_t at = static_cast<size_t>(first - c.walk.begin());
        const struct
        {
            CEGUI::Key::Scan forward, back;
            bool shift;
        } ways[] = {{CEGUI::Key::Tab, CEGUI::Key::Tab, true},
                    {CEGUI::Key::ArrowDown, CEGUI::Key::ArrowUp, false},
                    {CEGUI::Key::ArrowRight, CEGUI::Key::ArrowLeft, false}};
        for (const auto& way : ways)
        {
            // Left and Right move a name box's caret instead; in a grid the arrows move within it
            // (ChargenPanelsTest.TheKeysReachEveryStatsButtonAndSlider and
            // QuirksTest.TheKeysBuySellAndShowQuirksAsTheMouseDoes).
            if (way.forward == CEGUI::Key::ArrowRight && std::string(c.walk.front()) == "lastName")
                continue;
            if (way.forward != CEGUI::Key::Tab && std::string(c.walk.back()) == "(grid)")
                continue;
            // n steps lead once round and back to the start, so the wrap from last to first is
            // among them.
            for (size_t i = 0; i < n; ++i)
            {
                key(panel, way.forward);
                at = (at + 1) % n;
                ASSERT_EQ(hovered(panel), c.walk[at]) << "forward " << i;
                EXPECT_TRUE(panel.GetHoveredChild()->isActive());
            }
            // One step more than the round, so the backward walk crosses the wrap and also goes on
            // past the place where it began.
            for (size_t i = 0; i < n + 1; ++i)
            {
                key(panel, way.back, way.shift);
                // n is added before 1 is taken away because the index is unsigned: from 0 with
                // three stops it becomes 2 and does not wrap to a huge number.
                at = (at + n - 1) % n;
                ASSERT_EQ(hovered(panel), c.walk[at]) << "back " << i;
            }
        }
        // Return on Done ends the panel's turn.
        const auto done = std::find(c.walk.begin(), c.walk.end(), std::string("buttonDone"));
        if (done != c.walk.end())
        {
            // Tab is used because it leaves a grid in one step, whichever of the grid's stops is
            // lit.
            for (; at != static_cast<size_t>(done - c.walk.begin()); at = (at + 1) % n)
                key(panel, CEGUI::Key::Tab);
            ASSERT_EQ(hovered(panel), "buttonDone");
            key(panel, CEGUI::Key::Return);
            EXPECT_EQ(Variable(kDonePressed), 1);
            // Done also disables the panel, where a Change or an info button leaves it enabled.
            EXPECT_TRUE(panel.GetWindow()->isDisabled());
        }
        panel.GotInput();
        panel.CmdCustom(9, panel.GetPanelId(), 2);
        TickMovers(kSlide);
        // Cleared so that the next case cannot pass on this one's press.
        SetVariable(kDonePressed, 0);
    }
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which is what the
// second name for the fixture is for.
TEST_F(ChargenPanelsDeathTest, AnOverviewBeforeTheBloodPanelsInitIsAStoryFault)
{
    // The blood panel is made here but gets no Init, so it holds no type from 1 to 4 when the
    // overview asks for one on being shown.
    RenaiWidgetCharGenOverview& panel = Overview();
    myBirthday->CmdCustom(9, 1, 6);
    // The birthday is valid: the blood type ends it ("Invalid blood type." in the log).
    EXPECT_DEATH(panel.CmdCustom(9, 5, 1), "failed assertion `false'");
}

// ---- the six panels under the story's command ----

TEST_F(ChargenPanelsTest, TheStorysStepsThroughAllSixPanelsLeaveTheRecordAndTheVariables)
{
    Overview();
    SetVariable(kFreeStatPoints, 20);
    SetVariable(kBloodType, 0);
    SetVariable(kBirthday, 0);
    SerdesStatWordSet(&Player()->stats, 1, 3);
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    // As the story runs each step: Init, slide in, Enable, (the player), Commit, slide out.
    auto step = [&](int panel, bool done, const std::function<void(CEGUI::Window*)>& play) {
        // The first panel has nothing to go back to, and the last one offers Done instead of Next.
        SetVariable(kShowBack, panel > 0);
        SetVariable(kShowNext, !done);
        SetVariable(kShowChoose, 1);
        SetVariable(kShowDone, done);
        SetVariable(kReadOnly, 0);
        // Sent through the engine by panel number, not to a panel object, so the way from the
        // story's command to the right panel is tested as well. The numbers are 0 name, 1
        // birthday, 2 blood type, 3 quirks, 4 stats and 5 overview.
        engine->NotifyCmdCustom(9, panel, 6);
        engine->NotifyCmdCustom(9, panel, 1);
        TickMovers(kSlide);
        engine->NotifyCmdCustom(9, panel, 4);
        // A fatal assertion leaves only this lambda, not the whole test; the steps after it would
        // still run.
        ASSERT_TRUE(EngineBusy()) << panel;
        CEGUI::Window* root = nullptr;
        for (RenaiWidgetModalPanel* p : std::initializer_list<RenaiWidgetModalPanel*>{
                 myName.get(), myBirthday.get(), myBlood.get(), myQuirks.get(), myStatsPanel.get(),
                 myOverview.get()})
            if (p->GetPanelId() == panel)
                root = p->GetWindow();
        play(root);
        // The click and the release are both fired, so that one step serves every panel whichever
        // of the two events its button answers.
        ClickButton(root->getChild(done ? "buttonDone" : "buttonNext"));
        fireMouseEvent(root->getChild(done ? "buttonDone" : "buttonNext"),
                       CEGUI::Window::EventMouseButtonUp);
        EXPECT_EQ(Variable(done ? kDonePressed : kNextPressed), 1) << panel;
        // Commit comes before the slide out, and the next panel's Init then reads what was
        // committed. That is how the points left over on one panel reach the next.
        engine->NotifyCmdCustom(9, panel, 7);
        engine->NotifyCmdCustom(9, panel, 2);
        TickMovers(kSlide);
        EXPECT_FALSE(EngineBusy()) << panel;
        EXPECT_FALSE(root->isVisible()) << panel;
    };
    step(0, false, [](CEGUI::Window* root) {
        root->getChild("firstName")->setText("Mio");
        root->getChild("lastName")->setText("Sato");
    });
    step(1, false, [&](CEGUI::Window*) {
        myBirthday->SetMonth(8);
        myBirthday->SetDay(23);
    });
    step(2, false, [](CEGUI::Window* root) { ClickButton(root->getChild("buttonB")); });
    // Fitness goes from 3 to 4 for 6 points; the commit leaves 14.
    step(4, false, [](CEGUI::Window* root) { ClickButton(root->getChild("stats/fitness/plus")); });
    step(3, false, [&](CEGUI::Window*) {
        // The chart has to stand still before it takes a press. Determined then costs 10 of the
        // 14, which gives the 4 points the overview shows.
        TickMovers(kGrow);
        PressArrow(RenaiWidgetCharGenQuirks::GetButton(myQuirks->GetCell(1)));
    });
    step(5, true, [](CEGUI::Window* root) {
        EXPECT_EQ(Text(root->getChild("textPoints")), "Points Remaining: 4");
    });

    EXPECT_STREQ(Player()->firstName, "Mio");
    EXPECT_STREQ(Player()->lastName, "Sato");
    // 23 August in a year without a leap day: 212 days up to the end of July, plus 23.
    EXPECT_EQ(Variable(kBirthday), 235);
    EXPECT_EQ(Variable(kBloodType), 2);
    EXPECT_EQ(StatWord(1), 4);
    EXPECT_EQ(Variable(kQuirkDetermined), 1);
    EXPECT_EQ(Variable(kFreeStatPoints), 4);
    EXPECT_FALSE(EngineBusy());
}

}  // namespace
