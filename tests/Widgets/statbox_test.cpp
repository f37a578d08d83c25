// The stat box on the game screen's layout, the real skin and the sample story: its decorations,
// the chained bar animations, the chibi head, sliding, its custom command and the date panel.
#include "widgetfixture.h"

#include "storyids.h"

#include "Engine/egcalendar.h"
#include "Main/engine.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetstatbox.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace story;

namespace {

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

// Writes the number straight into the player's stats and does not tell the box, which takes it in
// only at a later ShowChanges. A failed ASSERT here ends this helper alone, so the calling test
// records the failure but still runs on.
void SetPlayerStat(int selector, int value)
{
    SerdesCharacter* player = Engine()->GetCharacter(kPlayer);
    ASSERT_EQ(SerdesStatSet(&player->stats, selector, value), 0);
}

// Finds a bar by window ID, which for these bars is the stat's selector, and returns its fill from
// 0 to 1. The cast is unchecked, so the ID must belong to a progress bar of that panel.
float Progress(CEGUI::Window* panel, unsigned id)
{
    return static_cast<CEGUI::ProgressBar*>(panel->getChild(id))->getProgress();
}

// Gives each test a box that already shows known stats. Tests change stats or dates, call the box,
// advance the movers by ticks and read the windows back, so what matters is how many ticks pass
// between a call and its check.
class StatBoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // At 350 each skill starts at level 3 with its bar half full; the tests state their
        // changes as differences from this.
        for (int selector : {25, 26, 27, 28, 29, 30})
            SetPlayerStat(selector, 350);
        // The two energies run to 10000, so 5000 is also half a bar.
        SetPlayerStat(13, 5000);
        SetPlayerStat(14, 5000);
        SetVariable(kSickness, 0);
        Make();
    }

    void TearDown() override
    {
        myBox.reset();
        WidgetTest::TearDown();
    }

    // A fresh game screen layout decorated by a new box.
    void Make()
    {
        // The box works on windows inside myMain, so it has to go before they are destroyed. On
        // the first call both pointers are null and nothing is removed.
        myBox.reset();
        if (myMain != nullptr)
            CEGUI::WindowManager::getSingleton().destroyWindow(myMain);
        myMain = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(
            "./datafiles/tavoni/layouts/mainWindow.layout");
        Root()->addChild(myMain);
        myBox = std::make_unique<RenaiWidgetStatBox>(myMain);
        // Puts the bars at the current stats without animation and makes these the shown values,
        // against which a later ShowChanges(false) finds what changed.
        myBox->ShowChanges(true);
    }

    // Ticks until no mover is left. The limit keeps an endless mover from hanging the test;
    // reaching it raises no failure here, so the checks that follow have to notice.
    void Settle(int limit = 300)
    {
        for (int i = 0; i < limit && !RenaiWidgetMoverManager::GetSingleton()->IsEmpty(); ++i)
            TickMovers(1);
    }

    CEGUI::Window* Stat() const { return myBox->GetStatPanel(); }
    CEGUI::Window* Fatigue() const { return myBox->GetFatiguePanel(); }
    CEGUI::Window* Date() const { return myBox->GetDatePanel(); }
    std::string DateText(const char* part) const
    {
        return ToStd(Date()->getChild(part)->getText());
    }

    // A plain pointer, since the window manager owns the window; Make destroys it by hand before
    // loading the next layout.
    CEGUI::Window* myMain = nullptr;
    std::unique_ptr<RenaiWidgetStatBox> myBox;
};

TEST_F(StatBoxTest, TheFrameIsDecorated)
{
    // Skill bars in three columns; each with its floating label, circle, level and glows.
    CEGUI::Window* popularity = Stat()->getChild("popularity");
    EXPECT_EQ(popularity->getID(), 30u);
    // Two column steps of 0.26 from 0.16 give 0.68, so popularity stands in the third column.
    EXPECT_NEAR(getRelativeXPosition(popularity), 2 * (0.15f + 0.11f) + 0.16f, 1e-4);
    EXPECT_NEAR(getRelativeYPosition(popularity), 0.12f + 0.18f + 0.4f, 1e-4);
    EXPECT_EQ(popularity->getChild(2u)->getName(), "floating");
    EXPECT_FALSE(popularity->getChild(2u)->isVisible());
    EXPECT_EQ(ToStd(popularity->getChild(3u)->getText()), "3");  // level of 350
    EXPECT_EQ(ToStd(popularity->getChild("digit")->getProperty("Image")), "statbox/statcirclebg");
    // The glow is a clone attached to the label, fully transparent while nothing changes.
    EXPECT_EQ(ToStd(popularity->getChild("label/clone")->getProperty("Image")),
              "statbox/popularityglow");
    EXPECT_FLOAT_EQ(popularity->getChild("label/clone")->getAlpha(), 0.0f);
    CEGUI::Window* mental = Fatigue()->getChild("mental");
    EXPECT_EQ(mental->getID(), 14u);
    EXPECT_EQ(ToStd(mental->getChild("digit/clone")->getProperty("Image")), "statbox/fatigueMglow");
    EXPECT_EQ(Fatigue()->getChildAtIdx(2)->getName(), "chibihead");
    EXPECT_FALSE(myBox->GetDateClone()->isVisible());
    EXPECT_EQ(myBox->GetDateClone()->getParent(), myBox->GetFrame());
    EXPECT_NE(LogText().find("RenaiWidgetStatBox initialized."), std::string::npos);
}

TEST_F(StatBoxTest, ChangedBarsAnimateOneAfterAnother)
{
    SetPlayerStat(25, 420);  // +70: 7 a tick over 10 ticks
    SetPlayerStat(29, 750);  // +400: 20 a tick over 20 ticks
    SetPlayerStat(13, 3000);
    SetPlayerStat(14, 6000);
    myBox->ShowChanges(false);
    EXPECT_FALSE(EngineBusy());
    // The indices matter below: 0 and 1 are the changed skills, 2 is a skill left at 350, 3 and 4
    // are the energies.
    const std::vector<std::pair<CEGUI::Window*, unsigned>> bars = {
        {Stat(), 25}, {Stat(), 29}, {Stat(), 27}, {Fatigue(), 13}, {Fatigue(), 14}};
    std::vector<float> last(bars.size());
    std::vector<int> first(bars.size(), 0);
    std::vector<int> end(bars.size(), 0);
    for (size_t i = 0; i < bars.size(); ++i)
        last[i] = Progress(bars[i].first, bars[i].second);
    // Ticks count from 1 so that 0 in first can mean "never moved". The final values are read
    // right after the loop, so 80 ticks must cover both skills and the energies after them.
    for (int tick = 1; tick <= 80; ++tick)
    {
        TickMovers(1);
        for (size_t i = 0; i < bars.size(); ++i)
        {
            const float now = Progress(bars[i].first, bars[i].second);
            // An exact comparison is enough, as an untouched bar returns the very same float. The
            // first change sets first once, while each change moves end along.
            if (now != last[i])
            {
                if (first[i] == 0)
                    first[i] = tick;
                end[i] = tick;
            }
            last[i] = now;
        }
    }
    // Both end ticks count, hence the + 1: moving from tick 2 to tick 11 makes 10 ticks.
    EXPECT_NEAR(end[0] - first[0] + 1, 10, 1);
    EXPECT_NEAR(end[1] - first[1] + 1, 20, 1);
    EXPECT_EQ(first[1] - first[0], 10) << "the second bar starts when the first ends";
    EXPECT_EQ(first[2], 0) << "an unchanged bar does not move";
    // The two skills take 10 and 20 ticks in turn, so the energies begin 30 ticks after the first
    // skill, both on the same tick.
    EXPECT_EQ(first[3] - first[0], 30) << "the energies start after the skills";
    EXPECT_EQ(first[4], first[3]);
    // The level is the whole hundreds and the bar is the rest: 420 gives level 4 and 0.2.
    EXPECT_NEAR(Progress(Stat(), 25), 0.2f, 1e-4);
    EXPECT_EQ(ToStd(Stat()->getChild(25u)->getChild(3u)->getText()), "4");
    EXPECT_NEAR(Progress(Stat(), 29), 0.5f, 1e-4);
    // A bar of 0.5 is also what 350 showed at the start, so only the level, from 3 to 7, proves
    // that the new value arrived.
    EXPECT_EQ(ToStd(Stat()->getChild(29u)->getChild(3u)->getText()), "7");
    EXPECT_NEAR(Progress(Fatigue(), 13), 0.3f, 1e-3);
    EXPECT_NEAR(Progress(Fatigue(), 14), 0.6f, 1e-3);
    Settle();
    // Shown values are remembered: nothing changed, nothing moves.
    myBox->ShowChanges(false);
    EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsEmpty());
}

TEST_F(StatBoxTest, TheChibiHeadTiresAndWearsTheIcePack)
{
    // One row per state of the head. The physical energy decides the left half and the mental
    // energy the right one; sickness hides both halves, however low the energies are, and shows
    // the ice pack.
    struct Case
    {
        int physical, mental, sick;
        const char* left;  // the two images of a half in turn; null: hidden
        const char* right;
    };
    const Case cases[] = {
        {9000, 9000, 0, nullptr, nullptr},
        {3000, 9000, 0, "statbox/4 statbox/5", nullptr},
        {9000, 1000, 0, nullptr, "statbox/14 statbox/15"},
        {7000, 5000, 0, "statbox/0 statbox/1", "statbox/10 statbox/11"},
        {3000, 1000, 1, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.physical) + " " + std::to_string(c.mental));
        SetPlayerStat(13, c.physical);
        SetPlayerStat(14, c.mental);
        SetVariable(kSickness, static_cast<int16_t>(c.sick));
        // A new box for each row, built after the stats are set, so no half-finished turn is
        // carried over from the row before.
        Make();
        CEGUI::Window* head = Fatigue()->getChild("chibihead");
        std::string images[2];
        std::string sickness;
        for (int turn = 0; turn < 2; ++turn)
        {
            // One tick brings up the turn's images and the 23 after the reading complete it, so a
            // turn lasts 24 ticks and two turns show both images of a pair.
            myBox->Tick();  // the turn
            // The space is added on the second turn only. A half visible in just one of the turns
            // would therefore give a single name or a leading space, and fail the comparison.
            for (unsigned n = 0; n < 2; ++n)
                if (head->getChild(n)->isVisible())
                    images[n]
                        .append(turn ? " " : "")
                        .append(ToStd(head->getChild(n)->getProperty("Image")));
            if (myBox->GetSickness()->isVisible())
                sickness.append(turn ? " " : "")
                    .append(ToStd(myBox->GetSickness()->getProperty("Image")));
            for (int i = 0; i < 23; ++i)
                myBox->Tick();
        }
        EXPECT_EQ(images[0], c.left ? c.left : "");
        EXPECT_EQ(images[1], c.right ? c.right : "");
        EXPECT_EQ(sickness, c.sick ? "statbox/icepack1 statbox/icepack0" : "");
    }
    SetVariable(kSickness, 0);
}

TEST_F(StatBoxTest, SlidingAndTheCustomCommand)
{
    const float rest = getRelativeYPosition(Stat());
    // With true the panels jump to their hidden place at once: no tick passes before the positions
    // are read.
    myBox->SlideOut(true);
    EXPECT_NEAR(getRelativeYPosition(Stat()), rest - getRelativeHeight(Stat()), 1e-4);
    EXPECT_LT(getRelativeYPosition(Date()), 0.0f);
    // Changed while the panels are out of view, so that the end of the slide in has something to
    // animate.
    SetPlayerStat(26, 360);
    myBox->CmdCustom(3, 1, 0);
    // IsVisible follows the command at once, before the panels have moved.
    EXPECT_TRUE(myBox->IsVisible());
    TickMovers(25);
    EXPECT_NEAR(getRelativeYPosition(Stat()), rest, 1e-4);
    EXPECT_NEAR(getRelativeYPosition(Fatigue()), 0.23f, 1e-4);
    EXPECT_NEAR(getRelativeYPosition(Date()), 0.23f, 1e-4);
    // The end of the slide shows the changes.
    EXPECT_FALSE(RenaiWidgetMoverManager::GetSingleton()->IsEmpty());
    Settle();
    EXPECT_NEAR(Progress(Stat(), 26), 0.6f, 1e-4);

    // Neither command may hide the box: 3 acts on a second argument of 0 or 1, not 2, and the 0
    // after a 2 is not a hide.
    myBox->CmdCustom(3, 2, 0);
    myBox->CmdCustom(2, 0, 0);
    EXPECT_TRUE(myBox->IsVisible());
    myBox->CmdCustom(3, 0, 0);
    EXPECT_FALSE(myBox->IsVisible());
    Settle();
    // The windows are checked only once the slide out has run, unlike IsVisible just above.
    EXPECT_FALSE(Stat()->isVisible());
    EXPECT_FALSE(Fatigue()->isVisible());

    // During a period the date panel stays where it is, and comes back from nowhere.
    myBox->Show();
    Settle();
    myBox->SetPeriod(true);
    myBox->PeriodBegin();
    Settle();
    // The period moves the date panel 0.15 down, from 0.23 to 0.38, and a hide and show in between
    // must return it there, not to 0.23.
    const float aside = getRelativeYPosition(Date());
    EXPECT_NEAR(aside, 0.23f + 0.15f, 1e-4);
    myBox->Hide();
    Settle();
    myBox->Show();
    Settle();
    EXPECT_NEAR(getRelativeYPosition(Date()), aside, 1e-4);
    EXPECT_TRUE(Date()->isVisible());
    myBox->PeriodEnd();
    Settle();
    EXPECT_NEAR(getRelativeYPosition(Date()), 0.23f, 1e-4);
}

// The custom command's hide and show in quick succession: the later slide wins, whatever the
// earlier one had reached.
TEST_F(StatBoxTest, HiddenAndShownAgainWithinTheSlideTheBoxEndsAsLastAsked)
{
    myBox->Show();
    Settle();
    const float rest = getRelativeYPosition(Stat());
    // The gaps place the second command at different points of the first one's slide, from its
    // first tick to late in it.
    for (int gap : {1, 4, 12, 22})
    {
        for (bool shownLast : {true, false})
        {
            SCOPED_TRACE(std::to_string(gap) +
                         (shownLast ? " ticks, hidden then shown" : " ticks, shown then hidden"));
            // The first command is the opposite of the last. In the rows that end hidden the box
            // is already shown, so there it asks for the state the box has.
            myBox->CmdCustom(3, shownLast ? 0 : 1, 0);
            TickMovers(gap);
            myBox->CmdCustom(3, shownLast ? 1 : 0, 0);
            Settle();
            EXPECT_EQ(myBox->IsVisible(), shownLast);
            // All three panels have to agree with IsVisible; an earlier slide finishing late would
            // leave one of them in the wrong state.
            for (CEGUI::Window* panel : {Stat(), Fatigue(), Date()})
                EXPECT_EQ(panel->isVisible(), shownLast) << ToStd(panel->getName());
            if (shownLast)
            {
                EXPECT_NEAR(getRelativeYPosition(Stat()), rest, 1e-4);
                EXPECT_NEAR(getRelativeYPosition(Fatigue()), 0.23f, 1e-4);
                EXPECT_NEAR(getRelativeYPosition(Date()), 0.23f, 1e-4);
            }
            else
            {
                EXPECT_LT(getRelativeYPosition(Date()), 0.0f);
            }
            // Back to shown for the next row.
            myBox->Show();
            Settle();
        }
    }
}

TEST_F(StatBoxTest, TheDatePanelShowsTheDayAfter)
{
    EgCalendar* calendar = Engine()->GetCalendar();
    EgDate sunday = calendar->GetStartDate();
    // Day 7 is Sunday, at most six steps from any start. The panel shows the day after the one it
    // is given, so Sunday must read Monday.
    while (calendar->GetDayOfWeek(sunday) != 7)
        sunday = sunday + 1;
    myBox->DateChanged(sunday);
    const EgDate monday = sunday + 1;
    EXPECT_EQ(DateText("weekday"), "Monday");
    EXPECT_EQ(DateText("day"), std::to_string(monday.day));
    EXPECT_EQ(DateText("month"), EgDate::theMonthNames[monday.month]);
    EXPECT_EQ(DateText("year"), "Year " + std::to_string(monday.year));
    // The window's ID carries the day number shown, not that of the date passed in.
    EXPECT_EQ(Date()->getID(), static_cast<unsigned>(monday.day));

    // The last day of a month shows the next month.
    EgDate last = calendar->GetStartDate();
    // Stops on the date whose next day falls in another month, whatever the month's length.
    while ((last + 1).month == last.month)
        last = last + 1;
    myBox->DateChanged(last);
    EXPECT_EQ(DateText("day"), "1");
    EXPECT_EQ(DateText("month"), EgDate::theMonthNames[(last + 1).month]);

    // The day after the calendar's end is the day after its start.
    myBox->DateChanged(calendar->GetEndDate());
    EXPECT_EQ(DateText("day"), std::to_string((calendar->GetStartDate() + 1).day));
    EXPECT_EQ(DateText("month"), EgDate::theMonthNames[(calendar->GetStartDate() + 1).month]);

    // During a period only page turns change it.
    myBox->DateChanged(sunday);
    myBox->SetPeriod(true);
    myBox->DateChanged(last);
    EXPECT_EQ(DateText("weekday"), "Monday");
    // Sunday's page is already up, since DateChanged was ignored during the period, so SetDate
    // finds nothing to turn.
    myBox->SetDate(sunday);
    EXPECT_FALSE(myBox->GetDateClone()->isVisible()) << "the day shown turns no page";
    EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsEmpty());
}

TEST_F(StatBoxTest, PageTurns)
{
    EgDate day = Engine()->GetCalendar()->GetStartDate() + 3;
    myBox->DateChanged(day);
    // The page for day reads day + 1. After SetDate(day + 1) the clone must still hold this text
    // while the panel itself already reads day + 2.
    const std::string before = DateText("day");
    CEGUI::Window* clone = myBox->GetDateClone();

    // At the fatigue panel's height the new page fades in.
    myBox->SetDate(day + 1);
    EXPECT_TRUE(clone->isVisible());
    EXPECT_EQ(ToStd(clone->getChild("day")->getText()), before);
    EXPECT_EQ(DateText("day"), std::to_string((day + 2).day));
    // Read before any tick: the new page starts transparent above the old one's copy, and the
    // script is not held meanwhile.
    EXPECT_FLOAT_EQ(Date()->getAlpha(), 0.0f);
    EXPECT_FALSE(EngineBusy());
    TickMovers(32);
    EXPECT_FLOAT_EQ(Date()->getAlpha(), 1.0f);
    Settle();
    EXPECT_FALSE(clone->isVisible());

    // Moved aside for a period, the old page falls away and grows.
    myBox->SetPeriod(true);
    myBox->PeriodBegin();
    Settle();
    myBox->SetDate(day + 2);
    // Here the new page is opaque from the start, because it is the clone that moves.
    EXPECT_FLOAT_EQ(Date()->getAlpha(), 1.0f);
    TickMovers(32);
    // Positions are those of the top left corner, so half the size is added to get the centre. It
    // ends in the middle across and at 1.5 down, below the lower edge at 1.0.
    EXPECT_NEAR(getRelativeXPosition(clone) + getRelativeWidth(clone) / 2, 0.5f, 1e-3);
    EXPECT_NEAR(getRelativeYPosition(clone) + getRelativeHeight(clone) / 2, 1.5f, 1e-3);
    EXPECT_NEAR(getRelativeWidth(clone), 0.6f, 1e-3);
    EXPECT_NEAR(getRelativeHeight(clone), 2.625f, 1e-3);
    Settle();
    EXPECT_FALSE(clone->isVisible());

    // Events fade the panel out and in, holding the script.
    myBox->HideDate();
    EXPECT_TRUE(EngineBusy());
    Settle();
    EXPECT_FALSE(EngineBusy());
    EXPECT_FALSE(Date()->isVisible());
    myBox->ShowDate();
    // The panel becomes visible by the first tick of the fade, and reaches full alpha only at its
    // end.
    TickMovers(1);
    EXPECT_TRUE(Date()->isVisible());
    Settle();
    EXPECT_FLOAT_EQ(Date()->getAlpha(), 1.0f);
}

}  // namespace
