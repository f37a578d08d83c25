// A new game's first two periods on the button panel and the stat box: Study chosen by the keys
// alone, the date panel turning a page a day, the stat box animating the changed skills on its
// return, the mouse taking over from the keys, and a Study period whose animation the check box
// suppresses. Meetings may come in place of any Study day after the first school day; the script
// lets the text box take their lines and the checks read from the log which days were Study.
#include "gametest.h"

#include "SaveFileMetaData/sfmetadata.h"
#include "clippalette.h"
#include "storyids.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Left edge, top, width and height in pixels of the 1024x768 window.
struct Region
{
    unsigned x, y, width, height;
};

int Differing(const Picture& a, const Picture& b, const Region& r)
{
    return DifferingPixels(a, b, r.x, r.y, r.x + r.width, r.y + r.height);
}

// Share of the region's pixels in one of the flat colours of the placeholder movie's frames.
// Which frame shows when the result comes depends on how far the movie's clock got while the
// ticks caught up, so any frame counts; the room's grey-blue is not one of them.
double MovieShare(const Picture& picture, const Region& r)
{
    int inMovie = 0;
    for (unsigned y = r.y; y < r.y + r.height; ++y)
    {
        for (unsigned x = r.x; x < r.x + r.width; ++x)
        {
            const std::vector<unsigned char> pixel = PixelAt(picture, x, y);
            inMovie += std::any_of(std::begin(kClipColours), std::end(kClipColours),
                                   [&](const std::uint8_t(&colour)[3]) {
                                       for (int c = 0; c < 3; ++c)
                                       {
                                           if (std::abs(pixel[c] - colour[c]) > 12)
                                               return false;
                                       }
                                       return true;
                                   })
                           ? 1
                           : 0;
        }
    }
    return static_cast<double>(inMovie) / (r.width * r.height);
}

std::string StartOf(uint32_t event)
{
    char text[40];
    std::snprintf(text, sizeof text, "Starting Event: 0x%.8x", event);
    return text;
}

// The day on the date panel's page during a period, the movie frame of an activity animation,
// the popularity bar, and where the keys' highlight grows Study's button beyond its size at rest.
const Region theDayDigits = {860, 345, 55, 53};
const Region theMovie = {210, 130, 590, 320};
const Region thePopularityBar = {582, 100, 100, 30};
const Region theRingAbove = {20, 276, 85, 4};
const Region theRingLeft = {12, 285, 4, 85};

}  // namespace

TEST_F(GameTest, StudyByTheKeysThenAPeriodWithoutItsAnimation)
{
    // Lines appear at once and no voice holds them.
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string choice =
        "wait window 1200 textboxroot/textbox/chatbubble\n+30 click 285 658\n";
    const auto shot = [this](const std::string& name) { return myFolder + "/" + name + ".png"; };

    std::string script = std::string(theMenuReady) + theNewGame + "screenshot " + shot("start") +
                         "\n"
                         // No click or pointer move first: the arrows work at once. The
                         // button is active once its hover growth (10 ticks) has ended.
                         "key Down\n"
                         "+12 expect-window leftPanel/Study active\n"
                         "key Return\n"
                         "wait log 600 " +
                         StartOf(story::kIntroEvent) + "\n" + theNextLine + theNextLine +
                         theCharacterPanels + theNextLine + choice +
                         // The text box's automatic click then takes the meetings' lines.
                         "+30 click 885 683\n";
    // Monday to Friday: each day's result turns the date panel's page, the old page on top.
    for (int day = 1; day <= 5; ++day)
        script +=
            "wait window 3000 statboxFrame/dateclone\n"
            "screenshot " +
            shot("turn" + std::to_string(day)) +
            "\n"
            "+40 expect-window statboxFrame/dateclone hidden\n";
    script +=
        "wait log 1800 Autosaved slot 0.\n"
        // The stat box comes back and animates the changed bars one after another.
        "wait window 600 statboxFrame/stat\n"
        "+50 screenshot " +
        shot("animating") + "\n+250 screenshot " + shot("animated") +
        "\n"
        "wait idle 600\n"
        // The key's highlight grows the button; the mouse moved beside it shrinks it back.
        "screenshot " +
        shot("rest") +
        "\n"
        "key Down\n"
        "+12 expect-window leftPanel/Study active\n"
        "+10 screenshot " +
        shot("keyed") +
        "\n"
        "move 512 300\n"
        "+30 screenshot " +
        shot("mouse") +
        "\n"
        // Saturday and Sunday with Study's animation suppressed: no movie at any time.
        "click leftPanel/Study/Studycheckbox\n"
        "+15 click leftPanel/Study\n"
        "wait window 600 statboxFrame/dateclone\n"
        "screenshot " +
        shot("saturday") + "\n";
    for (int i = 0; i < 30; ++i)
        script += "+10 expect-window movieFrame hidden\n";
    script +=
        "wait log 1200 Autosaved slot 0.\n"
        "wait idle 600\n"
        "expect-no-log ERROR\n"
        "quit\n";
    // Character creation and two periods: longer than a minute on a busy machine.
    ASSERT_EQ(RunGame({"--test-input", Script("week.txt", script)}, 240), 0) << Stderr();

    // Each day's event, in order, up to each period's autosave.
    std::vector<std::vector<std::string>> periods(1);
    for (const std::string& line : Log())
    {
        if (line.find("Autosaved slot 0.") != std::string::npos)
            periods.emplace_back();
        else if (line.rfind("LOG: Starting Event: ", 0) == 0)
            periods.back().push_back(line.substr(5));
    }
    ASSERT_EQ(periods.size(), 3u);
    ASSERT_EQ(periods[0].size(), 5u) << "Monday to Friday";
    ASSERT_EQ(periods[1].size(), 2u) << "Saturday and Sunday";
    EXPECT_EQ(periods[0][0], StartOf(story::kIntroEvent));
    const std::string study = StartOf(story::StoryId("event.activity.study"));
    const auto studyDays = [&](const std::vector<std::string>& days) {
        return static_cast<int>(std::count(days.begin(), days.end(), study));
    };

    // A page a day, and the animation plays on the Study days only.
    Picture turns[5];
    for (int day = 0; day < 5; ++day)
    {
        SCOPED_TRACE(day);
        ASSERT_TRUE(ReadPng(shot("turn" + std::to_string(day + 1)), &turns[day]));
        if (day > 0)
        {
            EXPECT_GT(Differing(turns[day - 1], turns[day], theDayDigits), 200);
        }
        // The welcome and the first school day have no animation; a meeting's background
        // may be anything.
        if (periods[0][day] == study)
        {
            EXPECT_GT(MovieShare(turns[day], theMovie), 0.5);
        }
        else if (day < 2)
        {
            EXPECT_LT(MovieShare(turns[day], theMovie), 0.05);
        }
    }

    // The popularity the first school day gave fills its bar after the stat box is back.
    Picture start, animating, animated;
    ASSERT_TRUE(ReadPng(shot("start"), &start));
    ASSERT_TRUE(ReadPng(shot("animating"), &animating));
    ASSERT_TRUE(ReadPng(shot("animated"), &animated));
    EXPECT_GT(Differing(start, animating, thePopularityBar), 150);
    EXPECT_GT(Differing(animating, animated, thePopularityBar), 150);

    // Grown by the key, back at rest once the mouse moved.
    Picture rest, keyed, mouse;
    ASSERT_TRUE(ReadPng(shot("rest"), &rest));
    ASSERT_TRUE(ReadPng(shot("keyed"), &keyed));
    ASSERT_TRUE(ReadPng(shot("mouse"), &mouse));
    const int ring = 2 * 85 * 4;
    EXPECT_GT(Differing(rest, keyed, theRingAbove) + Differing(rest, keyed, theRingLeft),
              ring * 9 / 10);
    EXPECT_LT(Differing(rest, mouse, theRingAbove) + Differing(rest, mouse, theRingLeft),
              ring / 10);

    // Saturday's result without the movie, whatever the day held.
    Picture saturday;
    ASSERT_TRUE(ReadPng(shot("saturday"), &saturday));
    EXPECT_LT(MovieShare(saturday, theMovie), 0.05);

    // The autosaves of both periods hold every Study day's result.
    SfMetaData_t first{}, second{};
    const std::string slot = myFolder + "/data/BrenmoorQuennary/0.sav";
    ASSERT_EQ(SfLoad(&first, (slot + ".backup").c_str()), 0);
    ASSERT_EQ(SfLoad(&second, slot.c_str()), 0);
    EXPECT_EQ(second.date - first.date, 2);
    EXPECT_EQ(first.stats.popularity, 1500);
    EXPECT_EQ(first.stats.sciencemath, 40 * studyDays(periods[0]));
    EXPECT_EQ(second.stats.sciencemath - first.stats.sciencemath, 40 * studyDays(periods[1]));
}

namespace {

// The result kinds of the week strip, in their order, with the kinds each day's event may land.
const char* const theKinds[] = {"Event", "Date", "Exam", "Rest", "Sick", "XX", "X", "O", "OO"};

// The colour inside a result token's picture: the skin's placeholder pictures are one colour
// within a darker rim (an uncompressed 32-bit Targa).
std::vector<int> TokenColour(const std::string& kind)
{
    const std::string path =
        std::string(BQ_CONTENT) + "/datafiles/tavoni/imagesets/results" + kind + ".tga";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 18 || bytes[2] != 2 || static_cast<unsigned char>(bytes[16]) != 32)
        return {};
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const size_t width = at(12) | at(13) << 8, height = at(14) | at(15) << 8;
    const size_t pixel = 18 + at(0) + ((height / 2) * width + width / 2) * 4;
    if (pixel + 3 > bytes.size())
        return {};
    return {at(pixel + 2), at(pixel + 1), at(pixel)};
}

// The kind whose picture is nearest in colour to the pixel.
std::string NearestKind(const std::vector<unsigned char>& pixel)
{
    std::string nearest;
    int best = 1 << 30;
    for (const char* kind : theKinds)
    {
        const std::vector<int> colour = TokenColour(kind);
        if (colour.size() != 3)
            continue;
        int distance = 0;
        for (int i = 0; i < 3; ++i)
            distance += (colour[i] - pixel[i]) * (colour[i] - pixel[i]);
        if (distance < best)
        {
            best = distance;
            nearest = kind;
        }
    }
    return nearest;
}

}  // namespace

// A week of Rest, then a weekend and a week of Study: every day lands its token in the week
// strip, of the kind its event means (a story event's Event, Rest or Sick for Rest, a grade for
// Study), the activity days' tokens as their animations slide out. Meetings come in place of an
// activity day about every other day; in twelve days at least one is an activity's.
TEST_F(GameTest, EveryDayOfRestAndStudyPeriodsLandsItsOwnResult)
{
    for (const char* kind : theKinds)
        ASSERT_EQ(TokenColour(kind).size(), 3u) << kind;
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string choice =
        "wait window 1200 textboxroot/textbox/chatbubble\n+30 click 285 658\n";
    const auto shot = [this](int day) { return myFolder + "/day" + std::to_string(day) + ".png"; };
    // Each day's token has landed 20 ticks after the date page turns and is fully opaque at 30;
    // at the end of a period the strip retreats 30 ticks after the last landing began.
    const auto landed = [&](int day) {
        return "wait window 3000 statboxFrame/dateclone\n+26 screenshot " + shot(day) +
               "\n+14 expect-window statboxFrame/dateclone hidden\n";
    };
    const std::string nextPeriod =
        "wait log 1800 Autosaved slot 0.\n"
        "wait idle 600\n"
        "+15 click leftPanel/Study\n";
    std::string script = std::string(theMenuReady) + theNewGame + "+5 click leftPanel/Rest\n" +
                         "wait log 600 " + StartOf(story::kIntroEvent) + "\n" + theNextLine +
                         theNextLine + theCharacterPanels + theNextLine + choice +
                         // The text box's automatic click then takes the meetings' lines.
                         "+30 click 885 683\n";
    for (int day = 0; day < 12; ++day)
        script += (day == 5 || day == 7 ? nextPeriod : "") + landed(day);
    script +=
        "wait log 1800 Autosaved slot 0.\n"
        "expect-no-log ERROR\n"
        "quit\n";
    // The seed fixes which days the story's chance gives to meetings, so the run is the same
    // every time.
    ASSERT_EQ(RunGame({"--test-input", Script("results.txt", script), "--test-seed", "1"}, 280), 0)
        << Stderr();

    std::vector<std::string> days;
    for (const std::string& line : Log())
        if (line.rfind("LOG: Starting Event: ", 0) == 0)
            days.push_back(line.substr(5));
    ASSERT_EQ(days.size(), 12u) << "Monday to Friday, Saturday and Sunday, Monday to Friday";
    const std::string rest = StartOf(story::StoryId("event.activity.rest"));
    const std::string study = StartOf(story::StoryId("event.activity.study"));
    EXPECT_EQ(std::count(days.begin() + 5, days.end(), rest), 0);
    EXPECT_EQ(std::count(days.begin(), days.begin() + 5, study), 0);
    EXPECT_GT(
        std::count(days.begin(), days.end(), rest) + std::count(days.begin(), days.end(), study), 0)
        << "an activity day";

    // Where each weekday's token lands: Monday to Friday at 0.3 .. 0.7, Saturday and Sunday at
    // 0.4 and 0.6 of the width, all at 0.2 of the height.
    const unsigned x[] = {307, 410, 512, 614, 717, 410, 614, 307, 410, 512, 614, 717};
    for (int day = 0; day < 12; ++day)
    {
        SCOPED_TRACE(days[day]);
        Picture picture;
        ASSERT_TRUE(ReadPng(shot(day), &picture));
        // The kind most of the token's inside shows: a falling leaf may cover a few pixels.
        std::map<std::string, int> votes;
        for (int dy = -18; dy <= 18; dy += 6)
            for (int dx = -18; dx <= 18; dx += 6)
                ++votes[NearestKind(PixelAt(picture, x[day] + dx, 154 + dy))];
        const std::string kind =
            std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        if (days[day] == rest)
            EXPECT_TRUE(kind == "Rest" || kind == "Sick") << kind;
        else if (days[day] == study)  // X's placeholder colour is nearly Date's
            EXPECT_TRUE(kind == "XX" || kind == "X" || kind == "Date" || kind == "O" ||
                        kind == "OO")
                << kind;
        else
            EXPECT_EQ(kind, "Event");
    }
}
