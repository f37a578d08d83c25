// The game played by the keys alone: a new game from the title through the welcome and its six
// character panels, and the places where the keys meet windows that are going away.
#include "gametest.h"

#include "SaveFileMetaData/sfmetadata.h"

namespace {

// The said line waiting for its click, taken by Return.
const char* const theLineByReturn =
    "+10 wait window 900 textboxroot/textbox/idle\n"
    "key Return\n";

// The name panel (Tab reaches the last name, then the first name; Tab twice more is Next), the
// birthday panel (Choose, Back, Next) and the blood type panel (A, B, AB, O, Choose, Back, Next).
std::string NamesBirthdayAndBloodType()
{
    return "wait window 600 chargenname\n+40 key Tab\n"
           "expect-window chargenname/lastName active\n" +
           Cleared() + "text Kato\nkey Tab\nexpect-window chargenname/firstName active\n" +
           Cleared() + "text Rin\nkey Tab\nkey Tab\n" +
           "expect-window chargenname/buttonNext active\nkey Return\n" +
           TabAndReturn("chargenbirthday", 3, "buttonNext") +
           TabAndReturn("chargenblood", 7, "buttonNext");
}

}  // namespace

// Title, New Game, the first activity, the welcome's lines, the six panels by Tab and Return
// (names typed), Done, and the first line after it, without the mouse.
TEST_F(GameTest, ANewGameIsPlayedByTheKeysAlone)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string script =
        Script("keys.txt",
               std::string(theMenuReady) + theNewGame +
                   // The activities cascade in; Down lights the first (Study), Return chooses it.
                   "wait idle 300\n+10 key Down\n+20 key Return\n"
                   "wait log 600 Starting Event: 0xe033e2ef\n" +
                   theLineByReturn + theLineByReturn + NamesBirthdayAndBloodType() +
                   // Stats: Choose, Back, Next. Quirks: Back, Next. Overview: four Changes, Done.
                   TabAndReturn("chargenstats", 3, "buttonNext") +
                   TabAndReturn("chargenquirks", 2, "buttonNext") +
                   TabAndReturn("chargenoverview", 6, "buttonDone") +
                   "+10 wait window 900 textboxroot/textbox/idle\n"
                   "expect-window chargenoverview hidden\n"
                   "expect-no-log ERROR\n"
                   "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    EXPECT_TRUE(InOrder({"LOG: Starting Event: 0xe033e2ef"}));
}

// The stats and quirks by the keys alone: on the stats panel Tab goes past Choose, Back and Next
// to the stats, Down to Creativity's plus, Return raises it, its info is asked for and the
// angel's answer goes by, and the keys go on from the info button; on the quirks panel Tab reaches the chart, Right lights
// Determined's plus and Return buys it. The autosave holds both.
TEST_F(GameTest, AStatIsRaisedAndAQuirkBoughtByTheKeysAlone)
{
    // Said lines go on by themselves, so that the steps wait for windows, not for each line.
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath())
        << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\nTextBoxScrollAuto = 1\n";
    const std::string script =
        Script("spend.txt",
               std::string(theMenuReady) + theNewGame +
                   "wait idle 300\n+10 key Down\n+20 key Return\n"
                   "wait log 600 Starting Event: 0xe033e2ef\n" +
                   NamesBirthdayAndBloodType() +
                   // Stats: Choose, Back, Next, then Fitness's plus (its minus is at its floor);
                   // Down walks Fitness's slider, Intelligence's plus and slider to Creativity's
                   // plus, which no event of the first period raises.
                   "wait window 600 chargenstats\n+40 key Tab\nkey Tab\nkey Tab\nkey Tab\n"
                   "+15 expect-window chargenstats/stats/fitness/plus hovered\n"
                   "key Down\nkey Down\nkey Down\nkey Down\n"
                   "+5 expect-window chargenstats/stats/creativity/plus hovered\n"
                   "expect-window chargenstats/stats/fitness/plus unhovered\n"
                   "expect-window chargenstats/stats/creativity/minus disabled\n"
                   "key Return\n"
                   "+5 expect-window chargenstats/stats/creativity/minus enabled\n"
                   // Its info: the panel waits while the answer is said, then takes the keys again.
                   "key Right\n"
                   "+5 expect-window chargenstats/stats/creativity/info hovered\n"
                   "key Return\n"
                   "+5 expect-window chargenstats disabled\n"
                   "wait window 900 textboxroot/textbox/idle\n"
                   "+60 expect-window chargenstats enabled\n"
                   "expect-window chargenstats/stats/creativity/info hovered\n"
                   "key Left\n"
                   "+5 expect-window chargenstats/stats/creativity/plus hovered\n"
                   "expect-window chargenstats/stats/creativity/info unhovered\n"
                   "key Tab\nkey Tab\nkey Tab\n"
                   "expect-window chargenstats/buttonNext active\nkey Return\n"
                   // Quirks: Back, Next, then Lazy; Right lights Determined's plus.
                   "wait window 600 chargenquirks\n+40 key Tab\nkey Tab\nkey Tab\n"
                   "+15 expect-window chargenquirks/keyhighlight visible\n"
                   "key Right\n"
                   "+20 expect-window chargenquirks/keyhighlight visible\n"
                   "key Return\n"
                   // 4 points are left: Lucky's plus (12) hides.
                   "+10 expect-window chargenquirks/quirkChart/arrow16/button hidden\n"
                   "expect-window chargenquirks/quirkChart/arrow13/button visible\n"
                   "key Tab\nkey Tab\n"
                   "expect-window chargenquirks/buttonNext active\nkey Return\n"
                   "+30 expect-window chargenquirks/keyhighlight hidden\n" +
                   TabAndReturn("chargenoverview", 6, "buttonDone") +
                   // The welcome's question, then the first period, which ends in the autosave.
                   "wait window 1500 textboxroot/textbox/chatbubble\n+30 key Down\n+5 key Return\n"
                   "wait log 6000 Autosaved slot 0.\n"
                   "expect-no-log ERROR\n"
                   "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    SfMetaData_t saved{};
    ASSERT_EQ(SfLoad(&saved, (myFolder + "/data/BrenmoorQuennary/0.sav").c_str()), 0);
    EXPECT_EQ(saved.stats.creativity.level, 4) << "raised from the story's 3";
    EXPECT_EQ(saved.quirks & 0x020u, 0x020u) << "Determined";
    EXPECT_EQ(saved.quirks & ~0x020u, 0u);
}

// Settings pressed by the keys: while the title buttons fade out under the settings panel, Down
// and Return act on none of them (the gallery below Settings stays closed), nor once they are
// hidden.
TEST_F(GameTest, KeysActOnNoTitleButtonWhileItFadesOutOrIsHidden)
{
    const std::string script =
        Script("fade.txt", std::string(theMenuReady) +
                               "key Down\n"
                               "key Down\n"
                               "expect-window mainWindow/settingsButton active\n"
                               "key Return\n"
                               "+2 key Down\n"
                               "key Return\n"
                               "+40 expect-window settings visible\n"
                               "expect-window mainWindow hidden\n"
                               "key Down\n"
                               "key Return\n"
                               "+60 expect-screen MainMenu\n"
                               "expect-window settings visible\n"
                               "expect-no-log Showing screen: layouts/omake.layout\n"
                               "expect-no-log ERROR\n"
                               "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}

// The angel's show by the keys: Return answers its pop-up and then, as the left button does,
// ends the pause after it that waits for a click; the pop-up's own Return leaves that pause
// waiting, and so does the Return that takes Cancel in the quit box. Her next line follows.
TEST_F(GameTest, ReturnEndsAPauseThatWaitsForAClick)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string script =
        Script("pause.txt", std::string(theMenuReady) + theNewGame +
                                "wait idle 300\n"
                                "+10 key Right\n"
                                "+15 expect-window rightPanel/Angel hovered\n"
                                "key Return\n"
                                "wait log 300 Starting Event: 0x93938870\n" +
                                theLineByReturn +
                                // The keys lead: her first answer, the show, is lit.
                                "wait window 1500 textboxroot/textbox/chatbubble\n"
                                "+40 key Return\n"
                                "wait window 1500 messagebox\n"
                                "+35 key Return\n"
                                "+40 expect-window messagebox hidden\n"
                                "+60 expect-window textboxroot/textbox/idle hidden\n"
                                "key Escape\n"
                                "+20 key Right\n"
                                "+15 expect-window cancel hovered\n"
                                "key Return\n"
                                "+60 expect-window message hidden\n"
                                "expect-window textboxroot/textbox/idle hidden\n"
                                "key Return\n"
                                "wait window 1500 textboxroot/textbox/idle\n"
                                "expect-no-log ERROR\n"
                                "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}
