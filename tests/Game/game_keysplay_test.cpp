// The whole game played by the keys alone, from the title to Exit: no pointer line in the script.
// The script is a list of named steps, so that a step can be put in between.
#include "gametest.h"
#include "storyids.h"

#include <cstdio>

namespace {

struct Step
{
    const char* what;
    std::string script;
};

// After a period the stat box animates its bars, and the panel's buttons take no press until the
// movers are done.
const char* const thePeriodEnds =
    "wait log 3000 Autosaved slot 0.\n"
    "wait idle 900\n"
    "+300 wait idle 100\n";

// From no lit button on the game screen, Right lights the right side's first (the Angel) and
// Down walks it: Phone, Calendar, Map, CharSheet, System.
std::string RightPanelButton(const std::string& button, int downs)
{
    std::string script = "key Right\n";
    for (int i = 0; i < downs; ++i)
        script += "+15 key Down\n";
    return script + "+15 expect-window rightPanel/" + button + " hovered\n";
}

// From no lit button on the game screen, Down lights the left side's first activity (Study) and
// walks on: Sports, Work, Rest. Return chooses the lit one.
std::string Activity(const std::string& button, int downs)
{
    std::string script;
    for (int i = 0; i < downs; ++i)
        script += "key Down\n+20 ";
    return script + "expect-window leftPanel/" + button + " hovered\nkey Return\n";
}

// A period's days try its activity's event first.
std::string TriedOn(const char* activity)
{
    char text[48];
    std::snprintf(text, sizeof text, "LOG: Trying to schedule event 0X%.8x",
                  story::StoryId((std::string("event.activity.") + activity).c_str()));
    return text;
}

// The system menu by the keys: resume, settings, save, load, quit.
std::string SystemItem(const std::string& item, int downs)
{
    std::string script = RightPanelButton("System", 5) +
                         "key Return\n"
                         "+30 wait idle 100\n";
    for (int i = 0; i < downs; ++i)
        script += "+12 key Down\n";
    return script + "+12 expect-window system/menu/" + item + " hovered\nkey Return\n";
}

// The file screen, once its greeting is typed and taken by Return.
const char* const theFileScreen =
    "wait log 1500 Showing screen: layouts/file.layout\n"
    "wait window 100 file\n"
    "+60 key Return\n"
    "+30 key Return\n"
    "wait idle 300\n";

// A pop-up waits for its opening to settle, then Space closes it and the keys go back to its
// button.
const char* const theLeftBySpace =
    "wait idle 100\n"
    "+10 key Space\n"
    "wait idle 100\n"
    "+15 ";

const char* const theGameScreenAgain =
    "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
    "wait idle 600\n";

}  // namespace

TEST_F(GameTest, TheWholeGameIsPlayedByTheKeysAlone)
{
    // Said lines go on by themselves, so that the steps wait for windows, not for each line.
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath())
        << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\nTextBoxScrollAuto = 1\n";
    const std::string shot = "screenshot " + myFolder + "/";
    const std::vector<Step> steps = {
        {"the gallery browsed and left, the quit box opened and cancelled on it",
         std::string(theMenuReady) +
             GalleryByTheKeys(myFolder + "/list.png",
                              "key Escape\n+20 expect-window message visible\n"
                              "key Right\n+15 expect-window cancel hovered\nkey Return\n"
                              "+20 wait idle 100\nexpect-window message hidden\n"
                              "expect-screen Omake\n")},
        {"the settings panel changed and closed on the title", TextSpeedSavedByTheKeys("Left")},
        {"New Game",
         "key Up\n+15 expect-window mainWindow/newButton hovered\nkey Return\n"
         "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
         "wait idle 300\nexpect-screen MainWindow\n"},
        {"the first activity, Study", "wait idle 300\n+10 " + Activity("Study", 1) +
                                          "wait log 600 Starting Event: 0xe033e2ef\n"},
        {"the six character panels",
         "wait window 600 chargenname\n+40 key Tab\n"
         "expect-window chargenname/lastName active\n" +
             Cleared() + "text Kato\nkey Tab\n" + Cleared() + "text Rin\nkey Tab\nkey Tab\n" +
             "expect-window chargenname/buttonNext active\nkey Return\n" +
             TabAndReturn("chargenbirthday", 3, "buttonNext") +
             TabAndReturn("chargenblood", 7, "buttonNext") +
             TabAndReturn("chargenstats", 3, "buttonNext") +
             TabAndReturn("chargenquirks", 2, "buttonNext") +
             TabAndReturn("chargenoverview", 6, "buttonDone")},
        {"the welcome's choice",
         "wait window 1500 textboxroot/textbox/chatbubble\n+30 key Down\n+5 key Return\n"},
        {"the first period", thePeriodEnds},
        {"a save with a memo",
         SystemItem("saveButton", 3) + theFileScreen +
             "key Down\n+10 key Tab\ntext Keys memo\n+10 key Return\nwait log 300 Saved slot 2.\n" +
             theGameScreenAgain},
        // The panel comes back with nothing lit after each period.
        {"a period of Sports", Activity("Sports", 2) + thePeriodEnds},
        {"load over the game in play",
         // The rows: the autosave, then slots 1 to 3; Down twice reaches the save in slot 2, and
         // Return presses Load. The game in play asks first, "Yes." lit: Return takes it.
         SystemItem("loadButton", 4) + theFileScreen + "key Down\n+10 key Down\n+10 key Return\n" +
             "+60 " + shot + "question.png\n" + "key Return\n" + "wait log 300 Loaded slot 2.\n" +
             theGameScreenAgain},
        {"a period of Work", Activity("Work", 3) + thePeriodEnds},
        {"a period of Rest", Activity("Rest", 4) + thePeriodEnds},
        {"the calendar, the phone book and the map, each left by Space",
         RightPanelButton("Calendar", 2) + "key Return\nwait log 100 Calendar shown.\n" +
             theLeftBySpace + "expect-window rightPanel/Calendar hovered\n" +
             "key Up\n+15 expect-window rightPanel/Phone hovered\n" +
             "key Return\nwait log 100 Phonebook shown.\n" + theLeftBySpace +
             "expect-window rightPanel/Phone hovered\n" +
             "key Down\n+15 key Down\n+15 expect-window rightPanel/Map hovered\n" +
             "key Return\nwait log 100 Map shown.\n" + theLeftBySpace +
             "expect-window rightPanel/Map hovered\n"},
        {"the character sheet from its button, left by Done",
         "key Down\n+15 expect-window rightPanel/CharSheet hovered\n" +
             CharacterSheetByTheKeys(myFolder + "/sheet.png")},
        {"the settings panel changed and closed in the game",
         "key Down\n+15 key Down\n+15 expect-window rightPanel/System hovered\n" +
             std::string(theSettingsInTheGame) +
             "+15 expect-window rightPanel/System hovered\n"
             "key Up\n+15 key Up\n+15 expect-window rightPanel/Map hovered\n"},
        {"the quit box: Cancel, then Quit",
         "key Escape\n+20 expect-window message visible\n"
         "key Right\n+15 expect-window cancel hovered\nkey Return\n"
         "+20 wait idle 100\nexpect-window message hidden\n"
         "expect-window rightPanel/Map hovered\nexpect-screen MainWindow\n"
         "key Escape\n+20 key Left\n+15 expect-window ok hovered\n"
         "expect-no-log ERROR\nkey Return\n"},
    };
    std::string script;
    for (const Step& step : steps)
        script += "# " + std::string(step.what) + "\n" + step.script;
    // Quit in the quit box ends the game by itself.
    ASSERT_EQ(RunGame({"--test-input", Script("keys.txt", script), "--test-seed", "1"}, 540), 0)
        << Stderr();
    EXPECT_TRUE(InOrder({TriedOn("study"), "LOG: Saved slot 2.", TriedOn("sports"),
                         "LOG: Loaded slot 2.", TriedOn("work"), TriedOn("rest")}));
    const std::string settings = ReadText(SettingsPath());
    EXPECT_NE(settings.find("TextBoxScrollSpeed = 2"), std::string::npos) << settings;
}
