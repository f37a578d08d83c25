// The game screen: its scene commands, decals, dolls and text box.
#include "gametest.h"

TEST_F(GameTest, TheFirstSchoolDayShowsMovesAndHidesItsDecals)
{
    // Voices off: the lip data of a cached voice comes with the wait box, still a stand-in.
    // Lines appear at once.
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string shown = myFolder + "/shown.png";
    const std::string moved = myFolder + "/moved.png";
    const std::string hidden = myFolder + "/hidden.png";
    const std::string script =
        Script("decals.txt",
               std::string(theMenuReady) + "key Down\nkey Return\n" +
                   "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
                   "wait idle 600\n"
                   "+5 click Rest\n"
                   // The welcome: two lines and a question, whose second answer, "I'll manage.",
                   // leads to the last line.
                   "wait log 600 Starting Event: 0xe033e2ef\n" +
                   theNextLine + theNextLine + theCharacterPanels + theNextLine +
                   "+30 wait idle 300\n"
                   "move 285 658\n"
                   "+5 click 285 658\n" +
                   theNextLine +
                   "wait log 600 Activating main screen shower\n"
                   "wait idle 600\n"
                   "+5 click Rest\n"
                   // The first school day: the decals show during the first line, move before the
                   // second and go before the third.
                   "wait log 600 Starting Event: 0xa4ff2fd7\n"
                   "wait window 600 border/SWEATDECAL_TGA#2\n"
                   "+10 wait window 900 textboxroot/textbox/idle\n"
                   "screenshot " +
                   shown + "\n" + theNextLine +
                   "+10 wait window 900 textboxroot/textbox/idle\n"
                   "screenshot " +
                   moved + "\n" + theNextLine +
                   "+10 wait window 900 textboxroot/textbox/idle\n"
                   "screenshot " +
                   hidden +
                   "\n"
                   "expect-no-log ERROR\n"
                   "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    Picture pictures[3];
    ASSERT_TRUE(ReadPng(shown, &pictures[0]));
    ASSERT_TRUE(ReadPng(moved, &pictures[1]));
    ASSERT_TRUE(ReadPng(hidden, &pictures[2]));
    const auto pixel = [](const Picture& picture, unsigned x, unsigned y) {
        const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
        return std::vector<unsigned char>(picture.rgb.begin() + at, picture.rgb.begin() + at + 3);
    };
    // Inside each decal, away from its label; after the hides the classroom shows there.
    const struct
    {
        int shot;
        unsigned x, y;
        bool decal;
    } spots[] = {
        {0, 140, 140, true},   // back layer, shown at (0.15, 0.2)
        {0, 850, 135, true},   // front layer, shown at (0.85, 0.2)
        {1, 345, 100, true},   // back layer, moved to (0.35, 0.15)
        {1, 645, 95, true},    // front layer, moved to (0.65, 0.15)
        {1, 140, 140, false},  // where they were
        {1, 850, 135, false},
        // Where the back layer's first place meets Yui's shoulder (her picture's top at 168,
        // its left edge at 136): the back layer lies behind the portraits.
        {0, 160, 172, false},
    };
    for (const auto& spot : spots)
    {
        const bool differs =
            pixel(pictures[spot.shot], spot.x, spot.y) != pixel(pictures[2], spot.x, spot.y);
        EXPECT_EQ(differs, spot.decal)
            << "shot " << spot.shot << " at " << spot.x << ", " << spot.y;
    }
}

TEST_F(GameTest, KioskModeLeavesOnlyTheGameButtons)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "KioskMode = 1\n";
    const std::string script =
        Script("kiosk.txt", std::string(theMenuReady) +
                                "expect-window mainWindow/settingsButton disabled\n"
                                "expect-window mainWindow/omakeButton disabled\n"
                                "expect-window mainWindow/exitButton disabled\n"
                                "+15 click mainWindow/exitButton\n"
                                "+60 expect-screen MainMenu\n"
                                // The only button left: Up wraps onto it, Return presses it.
                                "move 100 700\n"
                                "+12 key Up\n"
                                "expect-window mainWindow/newButton active\n"
                                "key Up\n"
                                "expect-window mainWindow/newButton active\n"
                                "key Return\n"
                                "wait log 300 Showing screen: layouts/mainWindow.layout\n"
                                "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}

TEST_F(GameTest, ANewGameLoadsTheIntrosVoiceWithItsLipDataOnTheLoaderThread)
{
    const std::string script =
        Script("intro.txt", std::string(theMenuReady) +
                                "key Down\n"
                                "key Return\n"
                                "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
                                "wait idle 300\n"
                                // The first day of the first week is the angel's welcome.
                                "+10 click Study\n"
                                "wait log 1500 Loading: VOICEANGELWELCOME0_LIP\n"
                                "wait log 300 Loading thread done.\n"
                                "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    EXPECT_TRUE(InOrder({"LOG: Loading thread started.", "LOG: Loading: VOICEANGELWELCOME0_OGG",
                         "LOG: Loading: VOICEANGELWELCOME0_LIP", "LOG: Loading thread done."}));
    for (const std::string& line : Log())
        EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
}

// The angel's show of the game screen's scene commands: shake, extra shower, pause, pop-up and a
// tiled background; the quit box by Escape; then an activity, whose first event flies its token.
TEST_F(GameTest, GameScreenPlaysAnEventWithItsSceneCommandsAndTheQuitBox)
{
    const std::string shot = myFolder + "/shot";
    // The shake moves every other drawn frame, and frames are drawn between ticks too, so a shot
    // may fall on either kind: several shots in a row, compared pair by pair, while the room
    // shakes in plain view (the show starts about 35 ticks after the choice and holds 50 ticks
    // before the screen goes dark).
    constexpr int kShaken = 8;
    std::string shakes;
    for (int i = 0; i < kShaken; ++i)
        shakes += (i == 0 ? "+42 screenshot " : "+1 screenshot ") + shot + "-shake" +
                  std::to_string(i) + ".png\n";
    const std::string script =
        // The calm frames once the sparkles the panel's buttons trailed as they slid in are gone.
        Script("screen.txt", std::string(theMenuReady) + theNewGame + "+60 screenshot " + shot +
                                 "-calm0.png\n" + "+1 screenshot " + shot + "-calm1.png\n" +
                                 theAngelsMagic + shakes +
                                 "wait window 900 messagebox\n"
                                 "+35 expect-window messagebox visible\n"
                                 // No quit box over the message box.
                                 "key Escape\n"
                                 "+20 expect-window message hidden\n"
                                 "click messagebox/messageok\n"
                                 "+40 expect-window messagebox hidden\n"
                                 // The pause that follows waits for a click (a second one in
                                 // case the first came before it); the angel then says two lines.
                                 "click 500 300\n"
                                 "+60 click 500 300\n" +
                                 theLineShown + "click textboxroot/textbox\n" + theLineShown +
                                 "click textboxroot/textbox\n"
                                 "wait idle 300\n"
                                 "key Escape\n"
                                 "+20 expect-window message visible\n"
                                 "key Escape\n"
                                 "+20 expect-window message hidden\n"
                                 "click leftPanel/Study\n"
                                 "wait log 600 Starting Event: 0xe033e2ef\n"
                                 "+30 expect-window EventToken visible\n"
                                 "expect-no-log ERROR:\n"
                                 "key Escape\n"
                                 "+20 click ok\n"
                                 "+100 expect-screen Nowhere\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    EXPECT_TRUE(InOrder({"LOG: Starting Event: 0x93938870", "LOG: Starting Event: 0xe033e2ef",
                         "LOG: RenaiLogger deinitialized."}));

    // The shaken view moves the whole room between two frames; a calm one only its particles.
    // A moved frame is moved by a random amount, which can be small: the largest change between
    // any two of the shots counts.
    Picture calm[2], shaken[kShaken];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ReadPng(shot + "-calm" + std::to_string(i) + ".png", &calm[i]));
    for (int i = 0; i < kShaken; ++i)
        ASSERT_TRUE(ReadPng(shot + "-shake" + std::to_string(i) + ".png", &shaken[i]));
    int shake = 0;
    for (int i = 0; i < kShaken; ++i)
    {
        for (int j = i + 1; j < kShaken; ++j)
            shake = std::max(shake, DifferingPixels(shaken[i], shaken[j], 30, 330, 1000, 430));
    }
    EXPECT_LT(DifferingPixels(calm[0], calm[1], 30, 330, 1000, 430), 3000);
    EXPECT_GT(shake, 10000);
}

// The first event of a new game: the angel stands where the story puts her (30 of the width),
// her mouth moves while she speaks and her expression changes.
TEST_F(GameTest, TheAngelAppearsSpeaksAndChangesHerFace)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "TextBoxScrollSpeed = 3\n";
    const std::string shot = myFolder + "/doll";
    const std::string script = Script(
        "dolls.txt",
        std::string(theMenuReady) + theNewGame + "screenshot " + shot + "-room.png\n" +
            "+10 click leftPanel/Study\n"
            "wait log 600 Starting Event: 0xe033e2ef\n"
            "wait window 600 textboxroot\n"
            "+2 screenshot " +
            shot + "-say0.png\n" + "+3 screenshot " + shot + "-say1.png\n" + "+3 screenshot " +
            shot + "-say2.png\n" + theLineShown + "click textboxroot/textbox\n" + theLineShown +
            "click textboxroot/textbox\n" + theCharacterPanels + theLineShown + "screenshot " +
            shot + "-happy.png\n" + "expect-no-log ERROR:\n" + "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    Picture room, say[3], happy;
    ASSERT_TRUE(ReadPng(shot + "-room.png", &room));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ReadPng(shot + "-say" + std::to_string(i) + ".png", &say[i]));
    ASSERT_TRUE(ReadPng(shot + "-happy.png", &happy));
    // Her body spans her place, and nothing of her reaches the middle of the room.
    for (unsigned x : {200u, 307u, 415u})
        EXPECT_NE(PixelAt(say[0], x, 250), PixelAt(room, x, 250)) << x;
    EXPECT_EQ(PixelAt(say[0], 600, 250), PixelAt(room, 600, 250));
    // The mouth, on her face, changes while the line's voice plays.
    int mouth = 0;
    for (int i = 0; i < 2; ++i)
        mouth = std::max(mouth, DifferingPixels(say[i], say[i + 1], 245, 265, 290, 295));
    EXPECT_GT(mouth, 20);
    // Another expression: the band across her body that holds its picture's name.
    EXPECT_GT(DifferingPixels(happy, say[0], 207, 455, 407, 480), 1000);
}

// The first event's lines in the text box: a line types out and waits, the log opened while it
// types completes it and switches the automatic click off, Text Speed is stored, the choice is
// clicked and the log holds the lines and the choice.
TEST_F(GameTest, TheTextBoxTypesLinesTakesAChoiceAndKeepsTheLog)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "TextBoxScrollAuto = 1\nTextBoxScrollSpeed = 1\n";
    const std::string shot = myFolder + "/box";
    const char* const logButton = "885 613";
    const char* const speedButton = "885 648";
    const std::string script = Script(
        "box.txt", std::string(theMenuReady) + theNewGame +
                       "+10 click leftPanel/Study\n"
                       "wait log 600 Starting Event: 0xe033e2ef\n"
                       // The first line goes with its voice; the second types at the chosen speed.
                       "wait window 600 textboxroot/textbox/idle\n"
                       "+15 click textboxroot/textbox\n"
                       "+20 screenshot " +
                       shot + "-typing.png\n" + "expect-window textboxroot/textbox/idle hidden\n" +
                       "click " + logButton + "\n" + "+5 screenshot " + shot + "-log.png\n" +
                       "expect-window textboxroot/textbox/idle visible\n" + "click " + logButton +
                       "\n" + "+30 click " + speedButton + "\n" + theLineShown +
                       "click textboxroot/textbox\n" + theCharacterPanels + theLineShown +
                       "click textboxroot/textbox\n"
                       "wait window 300 textboxroot/textbox/chatbubble\n"
                       "+30 click 287 621\n" +
                       theLineShown + "click " + logButton + "\n" + "+10 screenshot " + shot +
                       "-log2.png\n" + "expect-no-log ERROR:\n" + "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    const std::string settings = ReadText(SettingsPath());
    EXPECT_NE(settings.find("TextBoxScrollSpeed = 2\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("TextBoxScrollAuto = 0\n"), std::string::npos) << settings;
    Picture typing, log, log2;
    ASSERT_TRUE(ReadPng(shot + "-typing.png", &typing));
    ASSERT_TRUE(ReadPng(shot + "-log.png", &log));
    ASSERT_TRUE(ReadPng(shot + "-log2.png", &log2));
    // The line's end was not typed yet, and shows once the log completed it.
    EXPECT_GT(DifferingPixels(typing, log, 300, 630, 860, 660), 200);
    // Below the first two lines the log gains the next line, the choice and the last line.
    EXPECT_GT(DifferingPixels(log, log2, 125, 170, 860, 270), 500);
}

namespace {
// Mean difference per colour channel between two pictures over a block of pixels.
double MeanDifference(const Picture& a, const Picture& b, unsigned x0, unsigned y0, unsigned x1,
                      unsigned y1)
{
    double sum = 0;
    for (unsigned y = y0; y < y1; ++y)
    {
        for (unsigned x = x0; x < x1; ++x)
        {
            const std::vector<unsigned char> p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            for (int i = 0; i < 3; ++i)
                sum += std::abs(p[i] - q[i]);
        }
    }
    return sum / (3.0 * (x1 - x0) * (y1 - y0));
}
}  // namespace

// The welcome's angel fades in once where she stands: she is placed unseen and then faded in,
// never shown at once.
TEST_F(GameTest, TheWelcomesAngelFadesInOnce)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "TextBoxScrollSpeed = 3\n";
    const std::string shot = myFolder + "/doll";
    constexpr int kFade = 40;
    std::string fade;
    for (int i = 0; i < kFade; ++i)
        fade += "+1 screenshot " + shot + "-fade" + std::to_string(i) + ".png\n";
    const std::string script =
        Script("fade.txt", std::string(theMenuReady) + theNewGame + "+10 click leftPanel/Study\n" +
                               "wait log 600 Starting Event: 0xe033e2ef\n"
                               // Her voice comes first; she comes on as soon as it is loaded.
                               "wait log 1500 Loading: VOICEANGELWELCOME0_LIP\n"
                               "wait log 300 Loading thread done.\n" +
                               fade + theLineShown + "expect-no-log ERROR:\n" + "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();

    // On her body below the face, clear of eyes, mouth and the text box.
    const unsigned x0 = 220, y0 = 380, x1 = 260, y1 = 420;
    Picture fades[kFade];
    for (int i = 0; i < kFade; ++i)
        ASSERT_TRUE(ReadPng(shot + "-fade" + std::to_string(i) + ".png", &fades[i]));
    // From the empty room she only ever grows more opaque, through shades of her own.
    int shades = 0;
    double last = 0;
    for (int i = 1; i < kFade; ++i)
    {
        const double now = MeanDifference(fades[0], fades[i], x0, y0, x1, y1);
        EXPECT_GE(now, last - 3) << "shot " << i;
        shades += now > last + 3 ? 1 : 0;
        last = std::max(last, now);
    }
    EXPECT_GT(last, 30) << "she came on";
    EXPECT_GE(shades, 4) << "faded in, not set";
}
