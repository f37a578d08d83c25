// The whole game played by the keys alone, from the title to Exit: no pointer line in the script.
#include "gametest.h"

namespace {

struct Step
{
    const char* what;
    std::string script;
};

std::string Cleared()
{
    std::string keys = "key End\n";
    for (int i = 0; i < 24; ++i)
        keys += "key Backspace\n";
    return keys;
}

std::string TabAndReturn(const std::string& panel, int count, const std::string& button)
{
    std::string script = "wait window 600 " + panel + "\n+40 ";
    for (int i = 0; i < count; ++i)
        script += "key Tab\n";
    return script + "expect-window " + panel + "/" + button + " active\n" + "key Return\n";
}

}  // namespace

TEST_F(GameTest, TheWholeGameIsPlayedByTheKeysAlone)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath())
        << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\nTextBoxScrollAuto = 1\n";
    const std::string shot = "screenshot " + myFolder + "/";
    const std::vector<Step> steps = {
        {"title", std::string(theMenuReady) + theNewGame},
        {"first activity",
         "wait idle 300\n+10 key Down\n+20 key Return\n"
         "wait log 600 Starting Event: 0xe033e2ef\n"},
        {"the six panels",
         "wait window 600 chargenname\n+40 key Tab\n"
         "expect-window chargenname/lastName active\n" +
             Cleared() + "text Kato\nkey Tab\n" + Cleared() + "text Rin\nkey Tab\nkey Tab\n" +
             "expect-window chargenname/buttonNext active\nkey Return\n" +
             TabAndReturn("chargenbirthday", 3, "buttonNext") +
             TabAndReturn("chargenblood", 7, "buttonNext") +
             TabAndReturn("chargenstats", 3, "buttonNext") +
             TabAndReturn("chargenquirks", 2, "buttonNext") +
             TabAndReturn("chargenoverview", 6, "buttonDone")},
        {"the intro's choice", "wait window 1500 textboxroot/textbox/chatbubble\n+30 " + shot +
                                   "choice.png\n"
                                   "key Down\n+5 key Return\n"},
        {"the first period",
         "wait log 3000 Autosaved slot 0.\nwait idle 900\n+30 " + shot + "week1.png\n"},
    };
    std::string script;
    for (const Step& step : steps)
        script += "# " + std::string(step.what) + "\n" + step.script;
    script += "expect-no-log ERROR\nquit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("keys.txt", script)}), 0) << Stderr();
}
