// One game played from an empty profile to the end of the story, in stages that each start the
// game again on the files the stage before left: the opening and a new character into the first
// school day and its autosave; two more periods, the calendar, map and phone book, a save with a
// memo loaded back; the settings with a restart at 800x600 and the gallery; the angel's skip to
// graduation, which ends the game; and a last start that offers Continue. The same play runs
// again on Allegro's null sound driver.
#include "gametest.h"

#include "SaveFileMetaData/sfmetadata.h"
#include "storyids.h"

#include <cstring>

namespace {

// The same by the keys.
const char* const theNextKey =
    "+5 wait window 900 textboxroot/textbox/idle\n"
    "+30 key Return\n";

// After a period's autosave the stat box and the date panel move and the button panel comes
// back, with a moment between them in which nothing moves.
const char* const thePeriodEnded =
    "wait idle 600\n"
    "+120 wait idle 600\n"
    "expect-window leftPanel/Rest enabled\n";

// The text box's button for its automatic click.
const char* const theAutoButton = "885 683";

// The options of a question, once they have faded in.
const char* const theOptions =
    "wait window 1200 textboxroot/textbox/chatbubble\n"
    "+40 ";

// Continue on the title screen, by hovering it and Return (a click right after the focus can be
// taken for the one that activated the window).
const char* const theContinue =
    "wait log 1500 Showing screen: layouts/entry.layout\n"
    "wait idle 300\n"
    "focus\n"
    "expect-window mainWindow/continueButton enabled\n"
    "+15 move mainWindow/continueButton\n"
    "+5 expect-window mainWindow/continueButton active\n"
    "key Return\n"
    "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
    "wait idle 600\n"
    "expect-screen MainWindow\n";

// Writes the picture at half its size (each pixel the mean of four) as a PNG.
bool WriteHalfSizePng(const Picture& picture, const std::string& path)
{
    const unsigned width = picture.width / 2, height = picture.height / 2;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c)
            {
                unsigned sum = 0;
                for (unsigned dy = 0; dy < 2; ++dy)
                    for (unsigned dx = 0; dx < 2; ++dx)
                        sum += picture.rgb[((2 * y + dy) * static_cast<size_t>(picture.width) +
                                            2 * x + dx) *
                                               3 +
                                           c];
                rgb[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<unsigned char>(sum / 4);
            }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y)
        png_write_row(png, &rgb[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The events the log shows starting, one list per period: each list ends at its autosave.
std::vector<std::vector<uint32_t>> PeriodsInLog(const std::vector<std::string>& log)
{
    const std::string start = "LOG: Starting Event: ";
    std::vector<std::vector<uint32_t>> periods(1);
    for (const std::string& line : log)
    {
        if (line == "LOG: Autosaved slot 0.")
            periods.emplace_back();
        else if (line.rfind(start, 0) == 0)
            periods.back().push_back(
                static_cast<uint32_t>(std::stoul(line.substr(start.size()), nullptr, 16)));
    }
    periods.pop_back();
    return periods;
}

// The stats that days of these events leave: every day gives back a little energy; a Sports day
// trains and tires, a Rest day restores, Aya's run on the track is a level of fitness; the other
// meetings move no stat.
SerdesStats AfterDays(SerdesStats stats, const std::vector<uint32_t>& days)
{
    const auto energy = [](int16_t& value, int change) {
        value = static_cast<int16_t>(std::clamp(value + change, 0, 10000));
    };
    for (uint32_t event : days)
    {
        energy(stats.physical, 300);
        energy(stats.mental, 300);
        if (event == story::StoryId("event.activity.sports"))
        {
            stats.sports = static_cast<int16_t>(stats.sports + 60);
            energy(stats.physical, -1100);
        }
        else if (event == story::StoryId("event.activity.rest"))
        {
            energy(stats.physical, 2500);
            energy(stats.mental, 2500);
        }
        else if (event == story::StoryId("event.random.aya.track"))
        {
            stats.fitness.level = static_cast<int16_t>(std::min(stats.fitness.level + 1, 12));
        }
    }
    return stats;
}

// The stat box's six figures (26 pixels square, in two rows of three) that differ in every pair
// of pictures, one from each list. The room's drifting wisps pass over the box, so each figure
// needs one pair where neither picture has a wisp on it.
int StatFiguresApart(const std::vector<Picture>& a, const std::vector<Picture>& b)
{
    int apart = 0;
    for (unsigned x : {318u, 451u, 584u})
        for (unsigned y : {57u, 103u})
        {
            bool same = false;
            for (const Picture& one : a)
                for (const Picture& other : b)
                    same = same || DifferingPixels(one, other, x, y, x + 26, y + 26) == 0;
            apart += same ? 0 : 1;
        }
    return apart;
}

class PlayThroughTest : public GameTest
{
protected:
    std::string Data() const { return myFolder + "/data/BrenmoorQuennary"; }
    std::string Shot(const std::string& name) const { return myFolder + "/" + name + ".png"; }
    std::string TakeShot(const std::string& name) const
    {
        return "screenshot " + Shot(name) + "\n";
    }

    Picture Read(const std::string& name) const
    {
        Picture picture;
        EXPECT_TRUE(ReadPng(Shot(name), &picture)) << name;
        return picture;
    }

    // Three shots 25 ticks apart: name, name2 and name3.
    std::string TakeShots(const std::string& name) const
    {
        return TakeShot(name) + "+25 " + TakeShot(name + "2") + "+25 " + TakeShot(name + "3");
    }
    std::vector<Picture> ReadShots(const std::string& name) const
    {
        return {Read(name), Read(name + "2"), Read(name + "3")};
    }

    // Runs one stage; the game must end by itself with 0 and log no error and no warning but
    // the ones expected.
    void Stage(const std::string& name, const std::string& script, int seconds)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(RunGame({"--test-input", Script(name + ".txt", script)}, seconds), 0) << Stderr();
        for (const std::string& line : Log())
        {
            EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
            if (line.rfind("WARNING", 0) == 0)
            {
                EXPECT_NE(std::find(myExpectedWarnings.begin(), myExpectedWarnings.end(), line),
                          myExpectedWarnings.end())
                    << line;
            }
        }
    }

    void PlayThrough();

    std::vector<std::string> myExpectedWarnings;
};

void PlayThroughTest::PlayThrough()
{
    // The opening movie, the title, a new game; the welcome's six panels with a name outside
    // ASCII, its question, then the first school day's lines, its timed question and its last
    // one; the week goes on to its end and the autosave.
    const std::string start =
        std::string(
            "wait log 300 Showing screen: layouts/splashMovie.layout\n"
            "+20 ") +
        TakeShot("opening") + theMenuReady +
        "expect-window mainWindow/continueButton disabled\n"
        "+15 " +
        TakeShot("menu") + theNewGame + "+5 click leftPanel/Rest\n" +
        "wait log 600 Starting Event: 0xe033e2ef\n" + theNextLineByName + theNextLineByName +
        PanelShown("chargenname") + TypeInto("chargenname/lastName", "Str\xc3\xb6m") +
        TypeInto("chargenname/firstName", "Mia") + "+5 click chargenname/buttonNext\n" +
        PanelShown("chargenbirthday") + "click chargenbirthday/buttonChoose\n" +
        "+5 click chargenbirthday/buttonNext\n" + PanelShown("chargenblood") +
        "click chargenblood/buttonB\n"
        "+5 click chargenblood/buttonNext\n" +
        PanelShown("chargenstats") + "click chargenstats/stats/creativity/plus\n" +
        "+5 click chargenstats/buttonNext\n" + PanelShown("chargenquirks") +
        "click chargenquirks/buttonNext\n" + PanelShown("chargenoverview") +
        "click chargenoverview/buttonDone\n" + theNextLineByName + theOptions +
        // "I'll manage.", the second answer, and the angel's last line.
        "click 285 658\n" + theNextLineByName +
        "wait log 600 Activating main screen shower\n"
        "wait idle 600\n" +
        "+5 click leftPanel/Rest\n"
        "wait log 900 Starting Event: 0xa4ff2fd7\n" +
        theNextKey + theNextKey +
        // Aya's line, with all three classmates in the room: the picture of a scene.
        "+5 wait window 900 textboxroot/textbox/idle\n+30 " + TakeShot("scene") + "key Return\n" +
        // From the teacher's line on the box clicks by itself: only questions of two or more
        // answers wait, so that the meetings the rest of the week may bring go by.
        "+5 wait window 900 textboxroot/textbox/idle\n+30 click " + theAutoButton + "\n" +
        theOptions + "click 285 621\n" + "wait log 6000 Autosaved slot 0.\n" + thePeriodEnded +
        "quit\n";
    Stage("start", start, 240);
    if (HasFatalFailure())
        return;
    SfMetaData_t first{};
    ASSERT_EQ(SfLoad(&first, (Data() + "/0.sav").c_str()), 0);
    EXPECT_STREQ(first.lastName, "Str\xc3\xb6m");
    EXPECT_STREQ(first.firstName, "Mia");
    EXPECT_EQ(first.bloodType, 2);
    EXPECT_TRUE(std::filesystem::exists(Data() + "/omake.sav"));
    EXPECT_FALSE(std::filesystem::exists(Data() + "/0.sav.backup")) << "one autosave so far";
    EXPECT_GT(DifferingPixels(Read("opening"), Read("menu"), 0, 0, 1024, 768), 100000);
    // The three classmates cover their places (25, 50 and 75 of the width) in front of the
    // classroom, which still shows at its left edge.
    const Picture scene = Read("scene");
    for (unsigned x : {256u, 512u, 768u})
        EXPECT_NE(PixelAt(scene, x, 250), PixelAt(scene, 60, 250)) << x;
    // The README's picture of a scene is this one (`cmake --build build --target
    // readme_screenshot` makes it again).
    if (const char* out = std::getenv("BQ_README_SCREENSHOT"))
    {
        EXPECT_TRUE(WriteHalfSizePng(scene, out)) << out;
    }

    // Continued from the menu: a week of sports and one of rest, each to its autosave; the
    // calendar, the map and the phone book opened and closed; a save into slot 2 with a memo,
    // loaded back from the file screen.
    const std::string popups =
        "+10 click rightPanel/Calendar\n"
        "wait log 100 Calendar shown.\n"
        "wait idle 100\n" +
        TakeShot("calendar") +
        "click calendarFrame/buttonbar/close\n"
        "wait log 100 Calendar hidden.\n"
        "wait idle 100\n"
        "+10 click rightPanel/Map\n"
        "wait log 100 Map shown.\n"
        "wait idle 100\n" +
        TakeShot("map") +
        "click mapFrame/buttonbar/close\n"
        "wait log 100 Map hidden.\n"
        "wait idle 100\n"
        "+10 click rightPanel/Phone\n"
        "wait log 100 Phonebook shown.\n"
        "wait idle 100\n" +
        TakeShot("phone") +
        "click phonebookFrame/buttonbar/close\n"
        "wait log 100 Phonebook hidden.\n"
        "wait idle 100\n";
    const std::string weeks = std::string(theContinue) +
                              "click leftPanel/Sports\n"
                              "wait log 3000 Autosaved slot 0.\n" +
                              thePeriodEnded +
                              "click leftPanel/Rest\n"
                              "wait log 3000 Autosaved slot 0.\n" +
                              thePeriodEnded + popups + "+30 " + TakeShots("saved") +
                              FileScreen("saveButton") +
                              "expect-window file/fileselect enabled\n"
                              // From the first slot down to slot 2, then the memo.
                              "key Down\n"
                              "key Tab\n"
                              "text B\xc3\xbc"
                              "cher\n"
                              "key Return\n"
                              "wait log 100 Saved slot 2.\n"
                              "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
                              "wait idle 600\n" +
                              FileScreen("loadButton") +
                              // The newest save is chosen; loading asks first, and Down
                              // chooses "Yes.", the first answer.
                              "expect-window file/fileselect enabled\n"
                              "click file/fileselect\n"
                              "+60 key Down\n"
                              "+5 key Return\n"
                              "wait log 300 Loaded slot 2.\n"
                              "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
                              "wait idle 600\n"
                              "+30 " +
                              TakeShots("loaded") + "quit\n";
    Stage("weeks", weeks, 300);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(std::filesystem::exists(Data() + "/0.sav.backup"));
    SfMetaData_t slot{}, autosave{}, backup{};
    ASSERT_EQ(SfLoad(&slot, (Data() + "/2.sav").c_str()), 0);
    ASSERT_EQ(SfLoad(&autosave, (Data() + "/0.sav").c_str()), 0);
    ASSERT_EQ(SfLoad(&backup, (Data() + "/0.sav.backup").c_str()), 0);
    EXPECT_STREQ(slot.memo,
                 "B\xc3\xbc"
                 "cher");
    EXPECT_STREQ(slot.lastName, "Str\xc3\xb6m");
    // The backup is the autosave of the period before; each was written on its period's last
    // day, and the slot was saved on the last autosave's day.
    EXPECT_GT(autosave.date, backup.date);
    EXPECT_EQ(autosave.date, autosave.periodEnd);
    EXPECT_EQ(backup.date, backup.periodEnd);
    EXPECT_EQ(slot.date, autosave.date);
    // A weekend of sports, then five days of rest, each autosave holding its days' results.
    // Meetings take most days from the activity, and may take them all.
    const std::vector<std::vector<uint32_t>> periods = PeriodsInLog(Log());
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].size(), 2u);
    EXPECT_EQ(periods[1].size(), 5u);
    EXPECT_EQ(backup.date - first.date, 2);
    EXPECT_EQ(autosave.date - backup.date, 5);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i == 0 ? "the sports weekend" : "the rest week");
        const SerdesStats& before = i == 0 ? first.stats : backup.stats;
        const SerdesStats& after = i == 0 ? backup.stats : autosave.stats;
        const SerdesStats expected = AfterDays(before, periods[i]);
        EXPECT_EQ(after.sports, expected.sports);
        EXPECT_EQ(after.physical, expected.physical);
        EXPECT_EQ(after.mental, expected.mental);
        EXPECT_EQ(after.fitness.level, expected.fitness.level);
        // Nothing else in the block moved.
        SerdesStats rest = after;
        rest.sports = expected.sports;
        rest.physical = expected.physical;
        rest.mental = expected.mental;
        rest.fitness.level = expected.fitness.level;
        EXPECT_EQ(std::memcmp(&rest, &expected, sizeof rest), 0);
    }
    // The loaded game shows the saved stat box.
    const std::vector<Picture> saved = ReadShots("saved");
    const Picture& beforeSave = saved.front();
    EXPECT_EQ(StatFiguresApart(saved, ReadShots("loaded")), 0);
    for (const char* popup : {"calendar", "map", "phone"})
        EXPECT_GT(DifferingPixels(beforeSave, Read(popup), 276, 77, 737, 630), 10000) << popup;

    // The settings from the title: a faster text, the automatic click off again, the voices
    // muted and the music's volume moved, then 800x600, which restarts the game at the title;
    // the gallery's opening theme and movie.
    const std::string extras = std::string(theMenuReady) +
                               "+15 click mainWindow/settingsButton\n"
                               "+40 expect-window settings visible\n"
                               "click scrollspeedfast\n"
                               "click autoclickmode\n"
                               "click soundvoicecheckbox\n"
                               "click soundbgm\n"
                               "+5 click settings/display/labelresolution/800x600\n"
                               "+5 click settings/settingsave\n"
                               "wait log 1500 Showing screen: layouts/entry.layout\n"
                               "wait idle 300\n"
                               "focus\n" +
                               TakeShot("menu800") +
                               "+15 move mainWindow/omakeButton\n"
                               "+12 click mainWindow/omakeButton\n"
                               "wait log 1500 Showing screen: layouts/omake.layout\n"
                               "wait idle 300\n" +
                               TakeShot("gallery") +
                               "click music\n"
                               "wait idle 300\n"
                               "click row0\n"
                               "+5 expect-window row0/newBadge hidden\n" +
                               TakeShot("music") +
                               "click music\n"
                               "wait idle 300\n"
                               "click video\n"
                               "wait idle 300\n"
                               "click row0\n"
                               "+40 expect-window category hidden\n" +
                               TakeShot("movie") +
                               "wait idle 1500\n"
                               "expect-window category visible\n"
                               "click video\n"
                               "wait idle 300\n"
                               "click exit\n"
                               "wait log 1500 Showing screen: layouts/entry.layout\n"
                               "wait idle 300\n"
                               "quit\n";
    Stage("extras", extras, 180);
    if (HasFatalFailure())
        return;
    const std::string settings = ReadText(SettingsPath());
    for (const char* line :
         {"ScreenWidth = 800\n", "ScreenHeight = 600\n", "TextBoxScrollSpeed = 2\n",
          "TextBoxScrollAuto = 0\n", "AudioVoiceMuted = 1\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << settings;
    EXPECT_EQ(settings.find("AudioBgMusicVolume = 128\n"), std::string::npos) << settings;
    EXPECT_EQ(Count("LOG: Client initializing."), 2);
    const Picture menu800 = Read("menu800"), gallery = Read("gallery");
    EXPECT_EQ(menu800.width, 800u);
    EXPECT_EQ(gallery.height, 600u);
    EXPECT_GT(DifferingPixels(gallery, Read("music"), 0, 0, 800, 600), 1000);
    EXPECT_GT(DifferingPixels(gallery, Read("movie"), 0, 0, 800, 600), 100000);

    // Continued at 800x600: the angel, "Never mind.", after which her next call offers the skip
    // to graduation as its last answer; its scene ends the game and goes back to the title.
    const std::string angel =
        "+10 click rightPanel/Angel\n"
        "wait log 300 Starting Event: 0x93938870\n" +
        std::string(theNextKey) + theOptions;
    const std::string end = std::string(theContinue) + angel +
                            "key Down\n"
                            "key Down\n"
                            "key Return\n" +
                            theNextKey +
                            "wait idle 600\n"
                            "+60 wait idle 600\n" +
                            angel +
                            "key Down\n"
                            "key Down\n"
                            "key Down\n"
                            "key Down\n"
                            "key Return\n" +
                            "+5 wait window 900 textboxroot/textbox/idle\n+30 " +
                            TakeShot("graduation") + "key Return\n" +
                            "wait log 1500 Showing screen: layouts/entry.layout\n"
                            "wait idle 300\n"
                            "expect-screen MainMenu\n"
                            "quit\n";
    Stage("end", end, 180);
    if (HasFatalFailure())
        return;
    EXPECT_GT(DifferingPixels(menu800, Read("graduation"), 0, 0, 800, 600), 100000);
    EXPECT_TRUE(
        InOrder({"LOG: Showing screen: layouts/mainWindow.layout",
                 "LOG: Starting Event: 0x93938870", "LOG: Showing screen: layouts/entry.layout"}));

    // The next start offers Continue.
    Stage("again",
          std::string(theMenuReady) +
              "expect-window mainWindow/continueButton enabled\n"
              "quit\n",
          60);
    for (const char* file : {"0.sav", "0.sav.backup", "2.sav", "omake.sav"})
        EXPECT_TRUE(std::filesystem::exists(Data() + "/" + file)) << file;
}

TEST_F(PlayThroughTest, FromAnEmptyProfileToTheEndOfTheStory)
{
    PlayThrough();
}

TEST_F(PlayThroughTest, WithoutASoundDeviceTheSamePlayReachesTheEnd)
{
    // Allegro reads its settings from the folder named by ALLEGRO; card 0 is its null driver.
    std::ofstream(myFolder + "/allegro.cfg") << "[sound]\ndigi_card = 0\n";
    setenv("ALLEGRO", myFolder.c_str(), 1);
    myExpectedWarnings = {
        "WARNING: Only the null sound driver is available: running without sound."};
    PlayThrough();
    unsetenv("ALLEGRO");
    EXPECT_EQ(Count(myExpectedWarnings[0]), 1);
}

}  // namespace
