// The game screen's button panel and stat box: the cascade, the keys and the mouse, and a week
// with its stat animations.
#include "gametest.h"

TEST_F(GameTest, TheButtonPanelCascadesInAndTheKeysChooseAnActivity)
{
    std::string script = std::string(theMenuReady) + theNewGame;
    for (const char* button :
         {"leftPanel/Study", "leftPanel/Sports", "leftPanel/Work", "leftPanel/Rest",
          "rightPanel/System", "rightPanel/Map", "rightPanel/Calendar", "rightPanel/Phone",
          "rightPanel/Angel", "rightPanel/CharSheet", "statboxFrame/stat", "statboxFrame/date"})
        script += std::string("expect-window ") + button + " visible\n";
    script +=
        // A click on the room gives the game screen the keys. A highlighted button is active
        // once its hover growth (10 ticks, which leaves the script free) has ended.
        "click 512 200\n"
        "+5 key Down\n"
        "+12 expect-window leftPanel/Study active\n"
        "key Down\n"
        "+12 expect-window leftPanel/Sports active\n"
        // The mouse takes over: the highlight goes, so the next key starts from the top again.
        "+5 move 520 210\n"
        "+12 key Down\n"
        "+12 expect-window leftPanel/Study active\n"
        // Return once nothing moves any more.
        "+100 screenshot " +
        myFolder +
        "/panel.png\n"
        "key Return\n"
        "wait log 600 Starting Event\n"
        "expect-no-log ERROR:\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("panel.txt", script)}), 0) << Stderr();
    // The counters read on their buttons: the free points (20) on CharSheet, the 0 on Sports.
    Picture shot;
    ASSERT_TRUE(ReadPng(myFolder + "/panel.png", &shot));
    const auto any = [](const unsigned char*) { return true; };
    EXPECT_GT(PixelsReadingAt(shot, 963, 712, 1003, 742, 4.5, any), 40) << "CharSheet's 20";
    EXPECT_GT(PixelsReadingAt(shot, 62, 425, 104, 460, 4.5, any), 20) << "Sports' 0";
}
