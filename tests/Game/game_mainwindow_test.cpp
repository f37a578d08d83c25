// The game screen over whole periods and its scene commands, on the real executable.
#include "gametest.h"

#include "SaveFileMetaData/sfmetadata.h"

namespace {
// Alice's souvenir in the room: 16 by 16 pixels at (516, 366) of the room, which fills the
// window.
constexpr unsigned kSouvenirX0 = 516, kSouvenirY0 = 366, kSouvenirX1 = 532, kSouvenirY1 = 382;
}  // namespace

// A new game played for two periods, Study then Rest: after the character panels the text box's
// automatic click takes the lines, so that only the choices are clicked (on the first school day
// Alice, the second of the classmates in the order they sit). The days' tokens land in the week
// strip and retire at the period's end, slot 0 is saved at the end of each period and the next
// activity can be chosen. The next start continues that save, and the room shows the souvenir
// Alice's choice earned.
TEST_F(GameTest, TwoPeriodsAutosaveAndTheContinuedGameShowsAlicesSouvenir)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string shot = myFolder + "/period";
    const char* const autoButton = "885 683";
    const auto choice = [](const char* place) {
        return std::string("wait window 1500 textboxroot/textbox/chatbubble\n+30 click ") + place +
               "\n";
    };
    const std::string play =
        std::string(theMenuReady) + theNewGame + "screenshot " + shot + "-room.png\n" +
        "+30 screenshot " + shot + "-room1.png\n" +
        "+10 click leftPanel/Study\n"
        "wait log 600 Starting Event: 0xe033e2ef\n" +
        theNextLine + theNextLine + theCharacterPanels + theNextLine +
        // The welcome's question: either answer.
        choice("287 621") + "+30 click " + autoButton + "\n" +
        "wait log 1500 Starting Event: 0xa4ff2fd7\n" + choice("287 658") + choice("287 658") +
        // Monday's and Tuesday's tokens in the strip once the school day has ended.
        "wait window 1500 ActivityToken1\n"
        "+25 screenshot " +
        shot + "-landed.png\n" +
        "wait log 3000 Autosaved slot 0.\n"
        "wait idle 600\n"
        "+10 screenshot " +
        shot + "-retired.png\n" +
        "expect-window leftPanel/Rest enabled\n"
        "click leftPanel/Rest\n"
        "wait log 1500 Autosaved slot 0.\n"
        "wait idle 600\n"
        "expect-window leftPanel/Study enabled\n"
        "expect-no-log ERROR\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("play.txt", play)}, 240), 0) << Stderr();
    EXPECT_TRUE(InOrder({"LOG: Starting Event: 0xe033e2ef", "LOG: Starting Event: 0xa4ff2fd7",
                         "LOG: Autosaved slot 0.", "LOG: Autosaved slot 0."}));

    // The autosave of the first period is the backup of the second's, two days (the weekend)
    // earlier; each was written on the last day of its period.
    const std::string slot = myFolder + "/data/BrenmoorQuennary/0.sav";
    SfMetaData_t first{}, second{};
    ASSERT_EQ(SfLoad(&first, (slot + ".backup").c_str()), 0);
    ASSERT_EQ(SfLoad(&second, slot.c_str()), 0);
    for (const SfMetaData_t* save : {&first, &second})
    {
        EXPECT_EQ(save->magic, SaveFileMagic);
        EXPECT_STREQ(save->memo, "*** AUTOSAVE ***");
        EXPECT_EQ(save->date, save->periodEnd);
    }
    EXPECT_EQ(second.date - first.date, 2);

    Picture room, landed, retired;
    ASSERT_TRUE(ReadPng(shot + "-room.png", &room));
    ASSERT_TRUE(ReadPng(shot + "-landed.png", &landed));
    ASSERT_TRUE(ReadPng(shot + "-retired.png", &retired));
    // Inside Monday's (0.3, 0.2) and Tuesday's (0.4, 0.2) token: it covers the room, and once
    // retired none of it is left (the room's showers pass over both pictures).
    for (unsigned x : {290u, 393u})
    {
        const int area = 35 * 30;
        EXPECT_GT(DifferingPixels(landed, room, x, 140, x + 35, 170), area * 9 / 10) << x;
        EXPECT_LT(area - DifferingPixels(retired, landed, x, 140, x + 35, 170), area / 20) << x;
    }

    // The keys, from no item: New, then Continue.
    const std::string resume = std::string(theMenuReady) +
                               "move 100 700\n"
                               "+12 key Down\n"
                               "key Down\n"
                               "expect-window mainWindow/continueButton active\n"
                               "key Return\n"
                               "wait log 600 Showing screen: layouts/mainWindow.layout\n"
                               "wait idle 300\n"
                               "screenshot " +
                               shot + "-souvenir0.png\n" + "+30 screenshot " + shot +
                               "-souvenir1.png\n"
                               "expect-no-log ERROR\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("resume.txt", resume)}), 0) << Stderr();
    // The square holds the souvenir; around it the room is as it was. The showers' particles
    // drift over the room: of the two shots (30 ticks apart) against the two of the room, the
    // pair that differs least around the square counts.
    Picture souvenir[2], room1;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ReadPng(shot + "-souvenir" + std::to_string(i) + ".png", &souvenir[i]));
    ASSERT_TRUE(ReadPng(shot + "-room1.png", &room1));
    int around = 16 * 16;
    for (const Picture& with : souvenir)
    {
        EXPECT_GT(DifferingPixels(with, room, kSouvenirX0, kSouvenirY0, kSouvenirX1, kSouvenirY1),
                  16 * 16 * 3 / 4);
        for (const Picture* without : {&room, &room1})
        {
            around =
                std::min(around, DifferingPixels(with, *without, kSouvenirX0 - 4, kSouvenirY0 - 4,
                                                 kSouvenirX1 + 4, kSouvenirY1 + 4) -
                                     DifferingPixels(with, *without, kSouvenirX0, kSouvenirY0,
                                                     kSouvenirX1, kSouvenirY1));
        }
    }
    EXPECT_EQ(around, 0);
}

// The angel's show runs the wisp shower from its start: the pop-up shows over the tiled
// background; back in the room the wisps move from frame to frame while the angel's next line
// waits, and once the show stops them the room stands still. The show's camera shake lasts a
// number of drawn frames, which a busy machine draws over more ticks: the shots wait for its end.
TEST_F(GameTest, TheAngelsWispShowerFallsUntilTheShowStopsIt)
{
    const std::string shot = myFolder + "/wisp";
    std::string script = std::string(theMenuReady) + theNewGame + theAngelsMagic +
                         "wait window 900 messagebox\n"
                         "+35 screenshot " +
                         shot +
                         "-popup.png\n"
                         "click messagebox/messageok\n"
                         // A click ends the pause after the pop-up (a second one in case the
                         // first came before it).
                         "+40 click 500 300\n"
                         "+60 click 500 300\n" +
                         theLineShown + "wait shake 3000\n";
    for (int i = 0; i < 3; ++i)
        script += std::string(i == 0 ? "" : "+5 ") + "screenshot " + shot + "-falling" +
                  std::to_string(i) + ".png\n";
    script += "click textboxroot/textbox\n" + std::string(theLineShown) + "screenshot " + shot +
              "-still0.png\n" + "+5 screenshot " + shot + "-still1.png\n" +
              "expect-no-log ERROR\n" + "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("wisp.txt", script)}), 0) << Stderr();

    Picture popup, falling[3], still[2];
    ASSERT_TRUE(ReadPng(shot + "-popup.png", &popup));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ReadPng(shot + "-falling" + std::to_string(i) + ".png", &falling[i]));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ReadPng(shot + "-still" + std::to_string(i) + ".png", &still[i]));
    // Above the text box, away from the panels.
    const unsigned x0 = 150, y0 = 30, x1 = 870, y1 = 590;
    const int area = static_cast<int>((x1 - x0) * (y1 - y0));
    EXPECT_GT(DifferingPixels(popup, still[0], x0, y0, x1, y1), area / 4) << "the tiled background";
    int moved = 0;
    for (int i = 0; i < 2; ++i)
    {
        // The room behind the wisps.
        EXPECT_LT(DifferingPixels(falling[i], still[0], x0, y0, x1, y1), area / 20) << i;
        moved = std::max(moved, DifferingPixels(falling[i], falling[i + 1], x0, y0, x1, y1));
    }
    EXPECT_GT(moved, 50);
    EXPECT_EQ(DifferingPixels(still[0], still[1], x0, y0, x1, y1), 0);
}
