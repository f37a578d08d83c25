// Character creation end to end: a new game's welcome through its six panels, typed names, a
// random birthday, blood type B, a stat raised and a quirk bought, then the first period's
// autosave, whose record holds what was chosen.
#include "gametest.h"

#include "SaveFileMetaData/sfmetadata.h"

#include <set>

TEST_F(GameTest, ANewCharacterIsMadeThroughTheSixPanelsAndSaved)
{
    // Lines appear at once. After the panels, the text box's automatic click takes the lines,
    // so that only choices wait (switched on later: its timer would hold the quirks' clicks).
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const char* const autoButton = "885 683";
    const std::string choice =
        "wait window 1200 textboxroot/textbox/chatbubble\n+30 click 285 658\n";
    const std::string script = Script(
        "chargen.txt",
        std::string(theMenuReady) + theNewGame + "+5 click Rest\n" +
            "wait log 600 Starting Event: 0xe033e2ef\n" + theNextLine + theNextLine +
            PanelShown("chargenname") + TypeInto("chargenname/firstName", "Mio") +
            TypeInto("chargenname/lastName", "Sato") + "+5 click chargenname/buttonNext\n" +
            PanelShown("chargenbirthday") + "click chargenbirthday/buttonChoose\n" +
            "+5 click chargenbirthday/buttonNext\n" + PanelShown("chargenblood") +
            "click chargenblood/buttonB\n"
            "+5 click chargenblood/buttonNext\n" +
            PanelShown("chargenstats") + "click chargenstats/stats/creativity/plus\n" +
            "+5 expect-window chargenstats/stats/creativity/minus enabled\n"
            "click chargenstats/buttonNext\n" +
            PanelShown("chargenquirks") +
            // The plus buys only while the mouse is over it, and not while anything moves (the
            // wait box's late fade too); the 4 points left then buy no Lucky.
            "move chargenquirks/quirkChart/arrow13/button\n"
            "+30 click chargenquirks/quirkChart/arrow13/button\n"
            "+5 expect-window chargenquirks/quirkChart/arrow16/button hidden\n"
            "+10 click chargenquirks/buttonNext\n" +
            PanelShown("chargenoverview") + "click chargenoverview/buttonDone\n" +
            // The welcome's question, then the first school day's two, then the period ends: the
            // activities come back and the autosave is written.
            theNextLine + choice + "+30 click " + autoButton + "\n" +
            "wait log 900 Starting Event: 0xa4ff2fd7\n" + choice + choice +
            "wait log 6000 Autosaved slot 0.\n"
            "expect-no-log ERROR\n"
            "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    SfMetaData_t saved{};
    ASSERT_EQ(SfLoad(&saved, (myFolder + "/data/BrenmoorQuennary/0.sav").c_str()), 0);
    EXPECT_STREQ(saved.firstName, "Mio");
    EXPECT_STREQ(saved.lastName, "Sato");
    EXPECT_GE(saved.birthday, 1);
    EXPECT_LE(saved.birthday, 365);
    EXPECT_EQ(saved.bloodType, 2);
    EXPECT_EQ(saved.stats.creativity.level, 4) << "raised from the story's 3";
    EXPECT_EQ(saved.stats.intelligence.level, 3);
    EXPECT_EQ(saved.quirks & 0x020u, 0x020u) << "Determined";
    EXPECT_EQ(saved.quirks & ~0x020u, 0u);
}

// The name panel by the keyboard: a last name with a letter outside ASCII, Tab on to the first
// name and on to Next, Return; the birthday panel's Choose and Next; the other four panels passed.
TEST_F(GameTest, TheNamePanelTakesTypedNamesAndTheKeysIntoTheAutosave)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string choice =
        "wait window 1200 textboxroot/textbox/chatbubble\n+30 click 285 658\n";
    std::string clear = "key End\n";
    for (int i = 0; i < 24; ++i)
        clear += "key Backspace\n";
    const std::string script = Script(
        "names.txt",
        std::string(theMenuReady) + theNewGame + "+5 click Rest\n" +
            "wait log 600 Starting Event: 0xe033e2ef\n" + theNextLine + theNextLine +
            PanelShown("chargenname") + "expect-window chargenname enabled\n" +
            "click chargenname/lastName\n" + clear + "text Str\xc3\xb6m\n" + "key Tab\n" +
            "expect-window chargenname/firstName active\n" + clear + "text Mia\n" +
            "key Tab\nkey Tab\n" + "expect-window chargenname/buttonNext active\n" +
            "key Return\n" + PanelShown("chargenbirthday") +
            "click chargenbirthday/buttonChoose\n" + "+5 click chargenbirthday/buttonNext\n" +
            PanelShown("chargenblood") + "click chargenblood/buttonNext\n" +
            PanelShown("chargenstats") + "click chargenstats/buttonNext\n" +
            PanelShown("chargenquirks") + "click chargenquirks/buttonNext\n" +
            PanelShown("chargenoverview") + "click chargenoverview/buttonDone\n" + theNextLine +
            choice + "+30 click 885 683\n" + "wait log 900 Starting Event: 0xa4ff2fd7\n" + choice +
            choice + "wait log 6000 Autosaved slot 0.\n" + "expect-no-log ERROR\n" + "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    SfMetaData_t saved{};
    ASSERT_EQ(SfLoad(&saved, (myFolder + "/data/BrenmoorQuennary/0.sav").c_str()), 0);
    EXPECT_STREQ(saved.lastName, "Str\xc3\xb6m");
    EXPECT_STREQ(saved.firstName, "Mia");
    EXPECT_GE(saved.birthday, 1);
    EXPECT_LE(saved.birthday, 365);
}

// Names as the player types them: Greek the fonts cannot draw is not taken, so the emptied first
// name stays blank on screen and Next draws one into it and waits; an accent typed after its
// letter joins it. The drawn name shows in the box and goes into the autosave.
TEST_F(GameTest, ABlankNameGetsADrawnOneShownBeforeNextTakesIt)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string choice =
        "wait window 1200 textboxroot/textbox/chatbubble\n+30 click 285 658\n";
    const std::string script = Script(
        "blank.txt",
        std::string(theMenuReady) + theNewGame + "+5 click Rest\n" +
            "wait log 600 Starting Event: 0xe033e2ef\n" + theNextLine + theNextLine +
            PanelShown("chargenname") + TypeInto("chargenname/lastName", "Se\xcc\x81n") +
            TypeInto("chargenname/firstName", "\xce\xa9\xce\xbc \xf0\x9f\x98\x80") +
            "+5 screenshot " + myFolder + "/blank.png\n" + "click chargenname/buttonNext\n" +
            "+40 expect-window chargenname enabled\n" + "screenshot " + myFolder + "/drawn.png\n" +
            "click chargenname/buttonNext\n" + PanelShown("chargenbirthday") +
            "click chargenbirthday/buttonNext\n" + PanelShown("chargenblood") +
            "click chargenblood/buttonNext\n" + PanelShown("chargenstats") +
            "click chargenstats/buttonNext\n" + PanelShown("chargenquirks") +
            "click chargenquirks/buttonNext\n" + PanelShown("chargenoverview") +
            "click chargenoverview/buttonDone\n" + theNextLine + choice + "+30 click 885 683\n" +
            "wait log 900 Starting Event: 0xa4ff2fd7\n" + choice + choice +
            "wait log 6000 Autosaved slot 0.\n" + "expect-no-log ERROR\n" + "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    SfMetaData_t saved{};
    ASSERT_EQ(SfLoad(&saved, (myFolder + "/data/BrenmoorQuennary/0.sav").c_str()), 0);
    EXPECT_STREQ(saved.lastName, "S\xc3\xa9n");
    std::ifstream pool(std::string(BQ_CONTENT) + "/datafiles/randomfirstnames.txt");
    std::set<std::string> firsts;
    for (std::string word; pool >> word;)
        firsts.insert(word);
    EXPECT_EQ(firsts.count(saved.firstName), 1u) << saved.firstName;
    // The first-name box of the panel at rest on the right: blank, then the drawn name.
    Picture blank, drawn;
    ASSERT_TRUE(ReadPng(myFolder + "/blank.png", &blank));
    ASSERT_TRUE(ReadPng(myFolder + "/drawn.png", &drawn));
    EXPECT_GT(DifferingPixels(blank, drawn, 712, 106, 970, 140), 100);
}

// The stats panel's Info buttons: each is answered with its stat's explanation in the text box
// while the panel stays where it is, and the panel takes the next button again; Next then goes
// on to the quirks.
TEST_F(GameTest, TheStatsPanelsInfoButtonsExplainAndThePanelStays)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const auto explained = [this](const std::string& stat) {
        return "click chargenstats/stats/" + stat +
               "/info\n"
               "wait window 300 textboxroot/textbox/idle\n"
               "+10 screenshot " +
               myFolder + "/" + stat +
               ".png\n"
               "expect-window chargenstats visible\n"
               "expect-window chargenquirks hidden\n"
               "click 512 690\n"
               "+40 expect-window chargenstats visible\n"
               "expect-window chargenstats enabled\n"
               "expect-window chargenquirks hidden\n";
    };
    const std::string script = Script(
        "info.txt", std::string(theMenuReady) + theNewGame + "+5 click Rest\n" +
                        "wait log 600 Starting Event: 0xe033e2ef\n" + theNextLine + theNextLine +
                        PanelShown("chargenname") + "click chargenname/buttonNext\n" +
                        PanelShown("chargenbirthday") + "click chargenbirthday/buttonNext\n" +
                        PanelShown("chargenblood") + "click chargenblood/buttonNext\n" +
                        PanelShown("chargenstats") + explained("fitness") + explained("charm") +
                        "click chargenstats/buttonNext\n" + PanelShown("chargenquirks") +
                        "expect-window chargenstats hidden\n" + "expect-no-log ERROR\n" + "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}, 180), 0) << Stderr();

    // Two lines of their own in the text box.
    Picture fitness, charm;
    ASSERT_TRUE(ReadPng(myFolder + "/fitness.png", &fitness));
    ASSERT_TRUE(ReadPng(myFolder + "/charm.png", &charm));
    EXPECT_GT(DifferingPixels(fitness, charm, 200, 610, 850, 720), 200);
}

// Pixels of a bright green, as "\C00FF00" draws, inside [x0, x1) x [y0, y1).
static int BrightGreenPixels(const Picture& picture, unsigned x0, unsigned y0, unsigned x1,
                             unsigned y1)
{
    int count = 0;
    for (unsigned y = y0; y < y1; ++y)
    {
        for (unsigned x = x0; x < x1; ++x)
        {
            const std::vector<unsigned char> rgb = PixelAt(picture, x, y);
            count += rgb[1] > 180 && rgb[0] < 100 && rgb[2] < 100 ? 1 : 0;
        }
    }
    return count;
}

// Names typed with escapes in them show as typed: the angel's greeting draws nothing green, the
// autosave holds them byte for byte, and once it is loaded back the log's line of an answer
// (headed by the first name) draws nothing green either.
TEST_F(GameTest, TypedEscapesInNamesAreShownAsTypedAndSavedAndLoadedBack)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string choice =
        "wait window 1200 textboxroot/textbox/chatbubble\n+30 click 285 658\n";
    const std::string first = "Kai\\C00FF00Mio\\c!";
    const std::string last = "Ann\\l\\p";
    const std::string greeting = myFolder + "/greeting.png";
    const std::string script =
        Script("escapes.txt",
               std::string(theMenuReady) + theNewGame + "+5 click Rest\n" +
                   "wait log 600 Starting Event: 0xe033e2ef\n" + theNextLine + theNextLine +
                   PanelShown("chargenname") + TypeInto("chargenname/firstName", first) +
                   TypeInto("chargenname/lastName", last) + "+5 click chargenname/buttonNext\n" +
                   PanelShown("chargenbirthday") + "click chargenbirthday/buttonNext\n" +
                   PanelShown("chargenblood") + "click chargenblood/buttonNext\n" +
                   PanelShown("chargenstats") + "click chargenstats/buttonNext\n" +
                   PanelShown("chargenquirks") + "click chargenquirks/buttonNext\n" +
                   PanelShown("chargenoverview") + "click chargenoverview/buttonDone\n" +
                   "+10 wait window 900 textboxroot/textbox/idle\n+15 screenshot " + greeting +
                   "\nclick 512 690\n" + choice + "+30 click 885 683\n" +
                   "wait log 900 Starting Event: 0xa4ff2fd7\n" + choice + choice +
                   "wait log 6000 Autosaved slot 0.\n" + "expect-no-log ERROR\n" + "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    SfMetaData_t saved{};
    ASSERT_EQ(SfLoad(&saved, (myFolder + "/data/BrenmoorQuennary/0.sav").c_str()), 0);
    EXPECT_EQ(saved.firstName, first);
    EXPECT_EQ(saved.lastName, last);
    Picture shot;
    ASSERT_TRUE(ReadPng(greeting, &shot));
    EXPECT_EQ(BrightGreenPixels(shot, 200, 600, 840, 700), 0);

    const std::string log = myFolder + "/log.png";
    const std::string again =
        Script("again.txt", std::string(theMenuReady) + theContinuedToTheAngelsReply +
                                "+5 click 885 605\n"
                                "+30 screenshot " +
                                log +
                                "\n"
                                "expect-no-log ERROR\n"
                                "quit\n");
    ASSERT_EQ(RunGame({"--test-input", again}), 0) << Stderr();
    ASSERT_TRUE(ReadPng(log, &shot));
    // The log's lines, the answer's headed by the first name.
    EXPECT_EQ(BrightGreenPixels(shot, 124, 100, 870, 200), 0);
}
