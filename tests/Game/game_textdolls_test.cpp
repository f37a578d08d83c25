// The first school day of a new game on the real executable: the three classmates' dolls where
// the story puts them, Alice mirrored, their mouths and faces; the timed choice left to run out
// or taken by the keys; the text box's strip and log worked by the keys.
#include "gametest.h"

#include "SaveFileMetaData/sfmetadata.h"

namespace {
// Where the story puts the classmates (25, 50 and 75 of the width): their bodies' centre lines.
constexpr unsigned theYui = 256, theAya = 512, theAlice = 768;

// Rows of the three options' icons, the column they are drawn in, and the clock beside them
// (below the lines of text, which can reach that far right).
constexpr unsigned theOptionRows[] = {621, 658, 695};
constexpr unsigned theIconColumn = 200;
constexpr unsigned theClock[] = {775, 662, 860, 720};

// The strip's Log and Text Speed buttons.
constexpr unsigned theLogButton[] = {885, 613};
constexpr unsigned theSpeedButton[] = {885, 648};

// From the title screen through the new game's welcome to the start of the first school day.
std::string ToTheFirstSchoolDay()
{
    return std::string(theMenuReady) + theNewGame +
           "+5 click Rest\n"
           // The welcome: two lines and a question, whose second answer, "I'll manage.", leads to
           // the last line.
           "wait log 600 Starting Event: 0xe033e2ef\n" +
           theNextLine + theNextLine + theCharacterPanels + theNextLine +
           "+30 wait idle 300\n"
           "move 285 658\n"
           "+5 click 285 658\n" +
           theNextLine +
           "wait log 600 Activating main screen shower\n"
           "wait idle 600\n"
           "+5 click Rest\n"
           "wait log 600 Starting Event: 0xa4ff2fd7\n";
}

std::string Shot(const std::string& path)
{
    return "screenshot " + path + "\n";
}

Picture Read(const std::string& path)
{
    Picture picture;
    EXPECT_TRUE(ReadPng(path, &picture)) << path;
    return picture;
}

// The whole of a doll's body above the text box, centred on its line.
int BodyChanges(const Picture& a, const Picture& b, unsigned centre)
{
    return DifferingPixels(a, b, centre - 100, 200, centre + 100, 300);
}

bool Ink(const Picture& picture, unsigned x, unsigned y)
{
    const std::vector<unsigned char> pixel = PixelAt(picture, x, y);
    return pixel[0] + pixel[1] + pixel[2] < 200;
}

// The dark pixels of the name drawn across a doll's body, as rows of the band it is written in.
std::vector<std::vector<bool>> NameInk(const Picture& picture, unsigned centre)
{
    std::vector<std::vector<bool>> rows;
    for (unsigned y = 455; y < 480; ++y)
    {
        rows.emplace_back();
        for (unsigned x = centre - 100; x < centre + 100; ++x)
            rows.back().push_back(Ink(picture, x, y));
    }
    return rows;
}

// First and last column with ink.
std::pair<int, int> Extent(const std::vector<std::vector<bool>>& ink)
{
    int first = static_cast<int>(ink[0].size()), last = -1;
    for (const std::vector<bool>& row : ink)
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[x])
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// Share of inked pixels that agree between the end of Yui's name and Alice's name read from
// its left (mirrored) or from its right (as drawn). Both names end in the same word, so the
// left half of Yui's name, taken from its end, is found again in Alice's.
double NameEndAgreement(const Picture& picture, bool mirrored)
{
    const std::vector<std::vector<bool>> yui = NameInk(picture, theYui);
    const std::vector<std::vector<bool>> alice = NameInk(picture, theAlice);
    const auto [yuiFirst, yuiLast] = Extent(yui);
    const auto [aliceFirst, aliceLast] = Extent(alice);
    if (yuiLast < 0 || aliceLast < 0)
        return 0.0;
    int inked = 0, agreeing = 0;
    for (size_t row = 0; row < yui.size(); ++row)
    {
        for (int k = 0; k < (yuiLast - yuiFirst) / 2; ++k)
        {
            const bool a = yui[row][yuiLast - k];
            const bool b = mirrored ? alice[row][aliceFirst + k] : alice[row][aliceLast - k];
            inked += (a || b) ? 1 : 0;
            agreeing += (a && b) ? 1 : 0;
        }
    }
    return inked == 0 ? 0.0 : static_cast<double>(agreeing) / inked;
}

// The largest change between consecutive pictures inside a box.
int LargestChange(const std::vector<Picture>& shots, unsigned x0, unsigned y0, unsigned x1,
                  unsigned y1)
{
    int largest = 0;
    for (size_t i = 0; i + 1 < shots.size(); ++i)
        largest = std::max(largest, DifferingPixels(shots[i], shots[i + 1], x0, y0, x1, y1));
    return largest;
}

// The options whose icon is drawn, against a picture of the box without options.
int OptionsShown(const Picture& picture, const Picture& without)
{
    int shown = 0;
    for (unsigned row : theOptionRows)
        shown += PixelAt(picture, theIconColumn, row) != PixelAt(without, theIconColumn, row);
    return shown;
}

int ClockChanges(const Picture& a, const Picture& b)
{
    return DifferingPixels(a, b, theClock[0], theClock[1], theClock[2], theClock[3]);
}
}  // namespace

// The classmates appear one line after the other, Yui at 25, Alice at 75 turned to face the
// others, Aya at 50; the voiced lines move their speakers' mouths, Aya's unvoiced one too; Aya's
// face changes after her line, through the transition's in-between pictures. The question that follows is timed: its options leave one by
// one while the clock runs, and the one left is taken without any input.
TEST_F(GameTest, TheSchoolDaysDollsSpeakAndItsTimedChoiceRunsOut)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "TextBoxScrollSpeed = 3\n";
    const std::string shot = myFolder + "/";
    // A line's mouth: pictures a few ticks apart once the line shows.
    const auto speaking = [&](const std::string& who) {
        std::string lines = "+5 wait window 600 textboxroot/textbox/idle\n";
        for (int i = 0; i < 6; ++i)
            lines += (i == 0 ? "+2 " : "+3 ") + Shot(shot + who + std::to_string(i) + ".png");
        return lines;
    };
    // Aya's face after her line, a tick apart.
    constexpr int kExcited = 24;
    std::string excited;
    for (int i = 0; i < kExcited; ++i)
        excited += "+1 " + Shot(shot + "excited" + std::to_string(i) + ".png");
    std::string script =
        ToTheFirstSchoolDay() +
        // Yui's voice is loaded before she comes in; the classroom shows a few ticks later.
        "wait log 600 Loading: VOICEYUIHELLO0_LIP\n"
        "wait log 300 Loading thread done.\n"
        "+12 " +
        Shot(shot + "room.png") + speaking("yui") + "+60 key Return\n" + speaking("alice") +
        "+60 key Return\n" + speaking("aya") + "+60 " + Shot(shot + "aya.png") + "key Return\n" +
        "+5 wait window 600 textboxroot/textbox/idle\n"
        "+30 " +
        Shot(shot + "teacher.png") +
        "key Return\n"
        "+5 wait window 600 textboxroot/textbox/idle\n"
        "+30 key Return\n"
        // Panic time 300 for three options: they leave at 200 and 300 ticks (and fade for 25),
        // the survivor blinks from 375 to 435 and is then taken.
        "wait window 600 textboxroot/textbox/chatbubble\n"
        "+40 " +
        Shot(shot + "options3.png") + "+210 " + Shot(shot + "options2.png") + "+110 " +
        Shot(shot + "options1.png") +
        "+60 expect-window textboxroot/textbox/idle hidden\n"
        "wait window 300 textboxroot/textbox/idle\n"
        "+60 key Return\n" +
        excited +
        "+5 wait window 600 textboxroot/textbox/idle\n"
        "+30 " +
        Shot(shot + "after.png") +
        "expect-no-log ERROR\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("school.txt", script)}), 0) << Stderr();

    const Picture room = Read(shot + "room.png");
    std::vector<Picture> yui, alice, aya;
    for (int i = 0; i < 6; ++i)
    {
        yui.push_back(Read(shot + "yui" + std::to_string(i) + ".png"));
        alice.push_back(Read(shot + "alice" + std::to_string(i) + ".png"));
        aya.push_back(Read(shot + "aya" + std::to_string(i) + ".png"));
    }
    const Picture ayaDone = Read(shot + "aya.png");
    const Picture teacher = Read(shot + "teacher.png");
    const Picture after = Read(shot + "after.png");

    // Each body covers its place once its owner has spoken, and not before.
    const struct
    {
        const char* name;
        unsigned centre;
        const Picture& absent;
        const Picture& present;
    } bodies[] = {{"Yui", theYui, room, yui[5]},
                  {"Alice", theAlice, yui[5], alice[5]},
                  {"Aya", theAya, alice[5], aya[5]}};
    for (const auto& body : bodies)
    {
        // Leaves of the click trail may still drift over the room.
        EXPECT_LT(BodyChanges(body.absent, room, body.centre), 200) << body.name;
        EXPECT_GT(BodyChanges(body.present, room, body.centre), 19800) << body.name;
    }

    // The mouths move during their lines: Yui's and Alice's with their voices, Aya's with her
    // text. Their boxes lie left of the centre line, as the tables place them.
    EXPECT_GT(LargestChange(yui, 222, 310, 262, 345), 20);
    EXPECT_GT(LargestChange(aya, 482, 305, 522, 335), 20);
    // Alice's is mirrored across hers: more of it lies right of her centre line than left.
    int left = 0, right = 0;
    for (size_t i = 0; i + 1 < alice.size(); ++i)
    {
        left += DifferingPixels(alice[i], alice[i + 1], theAlice - 28, 288, theAlice, 318);
        right += DifferingPixels(alice[i], alice[i + 1], theAlice, 288, theAlice + 28, 318);
    }
    EXPECT_GT(right, 20);
    EXPECT_GT(right, left);
    // Her name reads backwards: its first letters mirror the end of Yui's.
    EXPECT_GT(NameEndAgreement(teacher, true), 0.9);
    EXPECT_LT(NameEndAgreement(teacher, false), 0.5);

    // Aya's face changes after her next line ("Let's swap numbers"): her body's key picture,
    // whose name is drawn on it, is another one.
    const auto nameChanges = [](const Picture& a, const Picture& b) {
        return DifferingPixels(a, b, theAya - 100, 455, theAya + 100, 480);
    };
    EXPECT_EQ(nameChanges(ayaDone, teacher), 0);
    EXPECT_GT(nameChanges(ayaDone, after), 100);
    // It changes through the in-between pictures of the transition: three changes of picture.
    int changes = 0;
    Picture before = Read(shot + "excited0.png");
    for (int i = 1; i < kExcited; ++i)
    {
        Picture now = Read(shot + "excited" + std::to_string(i) + ".png");
        changes += nameChanges(before, now) > 100 ? 1 : 0;
        before = std::move(now);
    }
    EXPECT_EQ(changes, 3);

    // The options leave one by one while the clock runs down; it is gone with the next line.
    const Picture options[] = {Read(shot + "options3.png"), Read(shot + "options2.png"),
                               Read(shot + "options1.png")};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(OptionsShown(options[i], teacher), 3 - i);
        EXPECT_GT(ClockChanges(options[i], teacher), 500) << i;
    }
    EXPECT_GT(ClockChanges(options[0], options[1]), 200);
    EXPECT_GT(ClockChanges(options[1], options[2]), 200);
    EXPECT_LT(ClockChanges(after, teacher), 50);
}

// The text box by the keys alone: Right reaches the strip, Return opens and closes the log,
// Down moves to Text Speed, whose levels Return cycles, Left goes back to the line. The timed
// choice is taken by the keys long before its clock runs out.
TEST_F(GameTest, TheTextBoxStripLogAndTimedChoiceByTheKeys)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "TextBoxScrollSpeed = 3\nTextBoxScrollAuto = 0\n";
    const std::string shot = myFolder + "/";
    const char* const nextLine =
        "+5 wait window 600 textboxroot/textbox/idle\n"
        "+30 key Return\n";
    std::string script = ToTheFirstSchoolDay() + nextLine + nextLine + nextLine + nextLine +
                         // The player's own line, before the question: the log holds the five.
                         "+5 wait window 600 textboxroot/textbox/idle\n"
                         "+30 " +
                         Shot(shot + "line.png") + "key Right\n+20 " + Shot(shot + "hover.png") +
                         "key Return\n+20 " + Shot(shot + "open.png") + "key Return\n+20 " +
                         Shot(shot + "closed.png") + "key Down\n+20 " + Shot(shot + "speed0.png");
    // Six presses: from instant through slow, medium, fast, instant and slow to medium.
    for (int i = 1; i <= 6; ++i)
        script += "key Return\n+5 " + Shot(shot + "speed" + std::to_string(i) + ".png");
    script +=
        "key Left\n"
        "+20 key Return\n"
        "wait window 600 textboxroot/textbox/chatbubble\n"
        // The keys lead, so the first option is highlighted; the second is taken.
        "+40 " +
        Shot(shot + "options.png") +
        "key Down\n"
        "+5 key Return\n"
        "+40 " +
        Shot(shot + "taken.png") +
        // Aya's next line types out at medium speed; left alone, the choice would still be
        // running for another 300 ticks.
        "wait window 250 textboxroot/textbox/idle\n"
        "expect-no-log ERROR\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("keys.txt", script)}), 0) << Stderr();

    const std::string settings = ReadText(SettingsPath());
    EXPECT_NE(settings.find("TextBoxScrollSpeed = 1\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("TextBoxScrollAuto = 0\n"), std::string::npos) << settings;

    const Picture line = Read(shot + "line.png");
    const Picture hover = Read(shot + "hover.png");
    const Picture open = Read(shot + "open.png");
    const Picture closed = Read(shot + "closed.png");
    const auto at = [](const Picture& picture, const unsigned(&place)[2]) {
        return PixelAt(picture, place[0], place[1]);
    };
    // Right grows the Log button past its edge.
    EXPECT_GT(DifferingPixels(line, hover, 860, 590, 910, 632), 20);
    // The log covers the room above the box, with the Log button on; closed, the room is back.
    EXPECT_GT(DifferingPixels(line, open, 130, 80, 860, 510), 250000);
    EXPECT_NE(at(open, theLogButton), at(line, theLogButton));
    EXPECT_LT(DifferingPixels(line, closed, 130, 80, 860, 510), 5000);
    EXPECT_EQ(at(closed, theLogButton), at(line, theLogButton));
    // The log's five entries read as the box's line does, dark on the parchment, the speakers'
    // names keep their green, and its title reads on its bar.
    const auto green = [](const unsigned char* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; };
    const auto notGreen = [&](const unsigned char* c) { return !green(c); };
    const auto any = [](const unsigned char*) { return true; };
    EXPECT_GT(PixelsReadingAt(line, 210, 605, 860, 700, 4.5, notGreen), 300);
    EXPECT_GT(PixelsReadingAt(open, 130, 95, 840, 300, 4.5, notGreen), 1500);
    EXPECT_GT(PixelsReadingAt(open, 130, 95, 840, 300, 1.0, green), 100);
    EXPECT_GT(PixelsReadingAt(open, 125, 57, 850, 76, 4.5, any), 50);
    // Each press shows the next level's picture; four presses come back to the same one.
    std::vector<Picture> speed;
    for (int i = 0; i <= 6; ++i)
        speed.push_back(Read(shot + "speed" + std::to_string(i) + ".png"));
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(at(speed[i], theSpeedButton), at(speed[i + 1], theSpeedButton)) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at(speed[i], theSpeedButton), at(speed[i + 4], theSpeedButton)) << i;

    // The clock ran with the three options and was faded out by the choice.
    const Picture options = Read(shot + "options.png");
    const Picture taken = Read(shot + "taken.png");
    EXPECT_EQ(OptionsShown(options, line), 3);
    EXPECT_GT(ClockChanges(options, line), 500);
    EXPECT_LT(ClockChanges(taken, line), 50);
}

namespace {
// A new game's first school day, played on to the autosave at the end of its period.
class LoneEntryTest : public GameTest
{
protected:
    // Runs the script (which leaves the automatic click on for the period's later lines), then
    // checks the player's popularity in the autosave: Aya's lone entry raises it by 1500 each
    // time it is committed.
    void ExpectCommittedOnce(const std::string& name, const std::string& script)
    {
        std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
        std::ofstream(SettingsPath()) << "TextBoxScrollSpeed = 3\nTextBoxScrollAuto = 0\n";
        const std::string whole = script +
                                  "wait log 6000 Autosaved slot 0.\n"
                                  "expect-no-log ERROR\n"
                                  "quit\n";
        // Seed 1 brings a meeting on the period's second rest day: its line is where the first
        // test switches the automatic click on.
        ASSERT_EQ(RunGame({"--test-input", Script(name, whole), "--test-seed", "1"}), 0)
            << Stderr();
        SfMetaData_t saved{};
        ASSERT_EQ(SfLoad(&saved, (myFolder + "/data/BrenmoorQuennary/0.sav").c_str()), 0);
        EXPECT_EQ(saved.stats.popularity, 1500);
    }
};
}  // namespace

// By the keys: the lone entry "Sure! I'm ..." is taken by Return; Return again a little later and
// a held Return take nothing more.
TEST_F(LoneEntryTest, TakenByReturnItRunsItsCommandsOnce)
{
    const char* const nextLine =
        "+5 wait window 600 textboxroot/textbox/idle\n"
        "+30 key Return\n";
    std::string script = ToTheFirstSchoolDay();
    // The classmates, the teacher and the player's question.
    for (int i = 0; i < 5; ++i)
        script += nextLine;
    script +=
        "wait window 600 textboxroot/textbox/chatbubble\n"
        "+40 key Return\n"
        // Aya's line, then her lone entry.
        "+5 wait window 600 textboxroot/textbox/idle\n"
        "+30 key Return\n"
        "wait window 300 textboxroot/textbox/idle\n"
        "+30 key Return\n"
        "+32 key Return\n"
        "+2 keydown Return\n"
        "+3 keydown Return\n"
        "+3 keydown Return\n"
        "+3 keyup Return\n"
        // A meeting's line later in the period (seed 1) switches the automatic click on.
        "wait window 900 textboxroot/textbox/idle\n"
        "+15 click 885 683\n";
    ExpectCommittedOnce("lone.txt", script);
}

// With the automatic click switched on by the mouse, which then rests above the box: Down and
// Return take the timed choice long before its clock runs out; Aya's lone entry is then taken by
// the automatic click, and a click on the box and Return after it take nothing more.
TEST_F(LoneEntryTest, WithTheAutomaticClickTheKeysTakeAChoiceAndTheLoneEntryIsTakenOnce)
{
    ExpectCommittedOnce("auto.txt",
                        ToTheFirstSchoolDay() +
                            "+5 wait window 600 textboxroot/textbox/idle\n"
                            "click 885 683\n"
                            "+15 move 512 300\n"
                            "wait window 900 textboxroot/textbox/chatbubble\n"
                            "+40 key Down\n"
                            "+5 key Return\n"
                            "+60 expect-window textboxroot/textbox/chatbubble hidden\n"
                            // Aya's line and her lone entry go by themselves; the scene ends,
                            // and its box fades, after the commit.
                            "wait log 900 Freeing: BACKGROUNDCLASSROOM_PNG\n"
                            "click 512 690\n"
                            "+2 key Return\n");
}
