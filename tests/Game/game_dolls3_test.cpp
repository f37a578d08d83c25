// The other seven classmates' dolls in the real game: asked who else is in the class, the angel
// brings each of them on in turn where the story places them.
#include "gametest.h"

namespace {
// Where the story places each of them, in the order they come on (percent of the width).
const struct
{
    const char* name;
    unsigned place;
} theClassmates[] = {{"Hiroshi", 25}, {"Kasumi", 75}, {"Kazuki", 50}, {"Kiku", 25},
                     {"Naoko", 75},   {"Rena", 50},   {"Suzu", 25}};
}  // namespace

TEST_F(GameTest, TheAngelBringsEachOfTheOtherSevenOnWhereTheStoryPlacesThem)
{
    // Voices off and lines at once.
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string lineShown = "+10 wait window 900 textboxroot/textbox/idle\n";
    std::string script = std::string(theMenuReady) + theNewGame +
                         "+10 click Angel\n"
                         "wait log 300 Starting Event: 0x93938870\n" +
                         lineShown +
                         "click textboxroot/textbox\n"
                         "wait window 300 textboxroot/textbox/chatbubble\n"
                         // "Who else is in my class?", the last of four in the kept order.
                         "+30 click 350 698\n" +
                         lineShown + "click 512 690\n";
    for (int i = 0; i < 7; ++i)
    {
        script += lineShown + "screenshot " + myFolder + "/doll" + std::to_string(i) +
                  ".png\nclick 512 690\n";
    }
    // Her last line, with all seven gone again.
    script +=
        lineShown + "screenshot " + myFolder + "/empty.png\n" + "expect-no-log ERROR\n" + "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("classmates.txt", script)}), 0) << Stderr();

    Picture empty;
    ASSERT_TRUE(ReadPng(myFolder + "/empty.png", &empty));
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(theClassmates[i].name);
        Picture shot;
        ASSERT_TRUE(ReadPng(myFolder + "/doll" + std::to_string(i) + ".png", &shot));
        // The body covers its place above the text box; the far side of the room is bare.
        const unsigned centre = theClassmates[i].place * 1024 / 100;
        const unsigned far = (theClassmates[i].place < 50 ? 80 : 20) * 1024 / 100;
        EXPECT_GT(DifferingPixels(shot, empty, centre - 60, 150, centre + 60, 300),
                  120 * 150 * 7 / 10);
        EXPECT_LT(DifferingPixels(shot, empty, far - 40, 150, far + 40, 300), 80 * 150 / 10);
    }
}
