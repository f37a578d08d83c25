// The game on a damaged copy of the sample content: one file cut to half its size, missing or
// replaced by a FIFO, a datafile list naming a file twice, or a movie left out of its cache file;
// and the system's video decoder library replaced by one without its functions.
// Where the game cannot go on it ends with status 1 and an error line naming the file, before the
// file reaches a reader that would crash on it; a file it can do without is named in a warning,
// and so is a movie that is skipped.
#include "gametest.h"
#include "storyids.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Where the system's Ogg library is: a real library with none of the video decoder's functions.
std::string OggLibraryPath()
{
    void* handle = dlopen("libogg.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return std::string();
    link_map* map = nullptr;
    const std::string path =
        dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr ? map->l_name : "";
    dlclose(handle);
    return path;
}

enum class Damage
{
    Cut,
    Missing,
    Fifo,
    ListedTwice,  // the datafile list's first entry again at its end
};

// Lines appear at once and voices stay quiet, so the first week reaches the angel quickly.
const char* const theQuickSettings = "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";

// Through the menu's New to the angel's name panel: the angel's doll shows first.
std::string ToTheNamePanel()
{
    const std::string nextLine = "+10 wait window 900 textboxroot/textbox/idle\nclick 512 690\n";
    return std::string(theMenuReady) + theNewGame + "+5 click Rest\n" +
           "wait log 600 Starting Event: 0xe033e2ef\n" + nextLine + nextLine +
           PanelShown("chargenname") + "quit\n";
}

class DamagedResourcesTest : public GameTest
{
protected:
    // A fresh copy of the sample content; returns its folder.
    std::string Copy()
    {
        const std::string resources = myFolder + "/resources";
        std::filesystem::remove_all(resources);
        std::filesystem::copy(BQ_CONTENT, resources, std::filesystem::copy_options::recursive);
        return resources;
    }

    // A copy of the sample content with the one file damaged; returns its folder.
    std::string DamagedCopy(const std::string& file, Damage damage)
    {
        const std::filesystem::path resources = Copy();
        const std::filesystem::path target = resources / file;
        EXPECT_TRUE(std::filesystem::is_regular_file(target)) << target;
        switch (damage)
        {
        case Damage::Cut:
            std::filesystem::resize_file(target, std::filesystem::file_size(target) / 2);
            break;
        case Damage::Missing:
            std::filesystem::remove(target);
            break;
        case Damage::Fifo:
            std::filesystem::remove(target);
            EXPECT_EQ(mkfifo(target.c_str(), 0600), 0);
            break;
        case Damage::ListedTwice:
        {
            std::string first;
            std::getline(std::ifstream(target), first);
            std::ofstream(target, std::ios::app) << first << "\n";
            break;
        }
        }
        return resources.string();
    }

    // A copy of the sample content whose datafile (as the list names it) lacks the object, with
    // the list matching; returns its folder.
    std::string CopyWithout(const std::string& datafile, const std::string& object)
    {
        const std::string resources = Copy();
        const std::string target = resources + "/" + datafile;
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            execlp("dat", "dat", "-007", BQ_DATAFILE_PASSWORD, "-c1", "-s1", target.c_str(), "-d",
                   object.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "dat -d " << object;
        EXPECT_LT(std::filesystem::file_size(target),
                  std::filesystem::file_size(std::string(BQ_CONTENT) + "/" + datafile));

        // The list's line for the datafile, made anew.
        const std::string bytes = ReadText(target);
        const unsigned long crc =
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uInt>(bytes.size()));
        char entry[64];
        std::snprintf(entry, sizeof entry, "%08lx %zu ", crc, bytes.size());
        const std::string list = resources + "/datafiles/checksums.txt";
        std::string lines;
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);)
        {
            const bool mine = line.size() > datafile.size() &&
                              line.compare(line.size() - datafile.size() - 1, std::string::npos,
                                           " " + datafile) == 0;
            lines += (mine ? entry + datafile : line) + "\n";
        }
        std::ofstream(list) << lines;
        return resources;
    }

    // A fresh profile, so that each case starts as a new player does.
    void FreshProfile()
    {
        std::filesystem::remove_all(myFolder + "/data");
        std::filesystem::remove_all(myFolder + "/config");
        std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
        std::ofstream(SettingsPath()) << theQuickSettings;
    }
};

TEST_F(DamagedResourcesTest, EachEndsWithAnErrorNamingTheFileOrGoesOnWithoutAMovie)
{
    const std::string start = std::string(theMenuReady) + "quit\n";
    const std::string namePanel = ToTheNamePanel();
    const struct
    {
        const char* file;
        Damage damage;
        const std::string& script;
        int status;
        const char* named;  // in the error line, or with status 0 in a warning
    } cases[] = {
        {"datafiles/media/tavoni.dat", Damage::Cut, start, 1, "datafiles/media/tavoni.dat"},
        {"datafiles/media/tavoni.dat", Damage::Missing, start, 1, "datafiles/media/tavoni.dat"},
        {"datafiles/checksums.txt", Damage::Missing, start, 1, "datafiles/checksums.txt"},
        {"datafiles/checksums.txt", Damage::Fifo, start, 1, "datafiles/checksums.txt"},
        {"datafiles/checksums.txt", Damage::ListedTwice, start, 1, "datafiles/checksums.txt"},
        {"datafiles/media/datanv.ven", Damage::Cut, start, 1, "datafiles/media/datanv.ven"},
        {"datafiles/media/datag.ven", Damage::Missing, start, 1, "datafiles/media/datag.ven"},
        {"datafiles/media/datav.ven", Damage::Cut, start, 1, "datafiles/media/datav.ven"},
        {"datafiles/media/datav.ven", Damage::Missing, start, 1, "datafiles/media/datav.ven"},
        // The cache file of the movies: the game goes on without the opening movie.
        {"datafiles/media/lod2.dat", Damage::Cut, start, 0, "datafiles/media/lod2.dat"},
        {"datafiles/media/lod0.dat", Damage::Missing, namePanel, 1, "datafiles/media/lod0.dat"},
        {"datafiles/media/high/0100.dat", Damage::Cut, namePanel, 1,
         "datafiles/media/high/0100.dat"},
        {"datafiles/tavoni/layouts/chargenname.layout", Damage::Missing, namePanel, 1,
         "datafiles/tavoni/layouts/chargenname.layout"},
        {"datafiles/tavoni/layouts/chargenname.layout", Damage::Cut, namePanel, 1,
         "datafiles/tavoni/layouts/chargenname.layout"},
    };
    for (const auto& c : cases)
    {
        const char* const damages[] = {" cut", " missing", " a FIFO", " listing a file twice"};
        const std::string what = c.file + std::string(damages[static_cast<int>(c.damage)]);
        SCOPED_TRACE(what);
        FreshProfile();
        const std::string resources = DamagedCopy(c.file, c.damage);
        const std::string script = Script("script.txt", c.script);
        const int status = Wait(Start({"--test-input", script}, resources), 180);
        EXPECT_EQ(status, c.status) << Stderr() << ReadText(LogPath());
        if (status != c.status)
            continue;
        EXPECT_EQ(Stderr().find("Sanitizer"), std::string::npos) << Stderr();
        EXPECT_EQ(Stderr().find("failed assertion"), std::string::npos) << Stderr();
        const std::vector<std::string> lines = Log();
        const auto errors = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("ERROR: ", 0) == 0;
        });
        if (c.status == 0)
        {
            EXPECT_EQ(errors, 0);
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) {
                                        return line.rfind("WARNING: ", 0) == 0 &&
                                               line.find(c.named) != std::string::npos;
                                    }),
                      1);
            EXPECT_EQ(Count("WARNING: Could not load movie resource."), 1);
            continue;
        }
        // The error is the last line: nothing ran on after it.
        EXPECT_EQ(errors, 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("ERROR: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find(c.named), std::string::npos) << lines.back();
        EXPECT_NE(Stderr().find(c.named), std::string::npos) << Stderr();
    }
}

// Study's movie left out of the movies' cache file, the list matching it: each Study day goes
// on without it, a warning naming it, the movie frame never showing, and the day's result (the
// date page turning) still coming, so the period ends, is saved and the next can be chosen.
TEST_F(DamagedResourcesTest, AStudyDayGoesOnWithoutItsMovie)
{
    FreshProfile();
    const std::string resources = CopyWithout("datafiles/media/lod2.dat", "ANIMSTUDY_OGV");
    char intro[40];
    std::snprintf(intro, sizeof intro, "Starting Event: 0x%.8x", story::kIntroEvent);
    std::string script = std::string(theMenuReady) + theNewGame + "+10 click leftPanel/Study\n" +
                         "wait log 600 " + intro + "\n" + theNextLine + theNextLine +
                         theCharacterPanels + theNextLine +
                         "wait window 1200 textboxroot/textbox/chatbubble\n+30 click 285 658\n"
                         // The text box's automatic click then takes the meetings' lines.
                         "+30 click 885 683\n";
    for (int day = 1; day <= 5; ++day)
    {
        script += "wait window 3000 statboxFrame/dateclone\n";
        for (int i = 0; i < 4; ++i)
            script += "+10 expect-window movieFrame hidden\n";
    }
    script +=
        "wait log 1800 Autosaved slot 0.\n"
        "wait idle 600\n"
        "expect-window leftPanel/Study enabled\n"
        "expect-no-log ERROR\n"
        "quit\n";
    // The seed fixes which days the story's chance gives to meetings.
    const int status = Wait(
        Start({"--test-input", Script("study.txt", script), "--test-seed", "1"}, resources), 240);
    ASSERT_EQ(status, 0) << Stderr() << ReadText(LogPath());

    char study[40];
    std::snprintf(study, sizeof study, "LOG: Starting Event: 0x%.8x",
                  story::StoryId("event.activity.study"));
    const int studyDays = Count(study);
    ASSERT_GT(studyDays, 0) << "a Study day among Monday to Friday";
    EXPECT_EQ(Count("WARNING: Could not load movie resource ANIMSTUDY_OGV."), studyDays);
    EXPECT_EQ(Stderr().find("Sanitizer"), std::string::npos) << Stderr();
}

// A gallery movie that shows no picture is not marked seen: its cache file cut, or the video
// decoder library without its functions (a real library in its place). The opening movie,
// unlocked by an earlier start, stays new after the try and when its category is opened again;
// the game goes on, and the next start still shows it new.
TEST_F(DamagedResourcesTest, AGalleryMovieThatShowsNothingIsNotMarkedSeen)
{
    const std::string libraries = myFolder + "/libraries";
    std::filesystem::create_directories(libraries);
    const std::string ogg = OggLibraryPath();
    ASSERT_FALSE(ogg.empty());
    std::filesystem::create_symlink(ogg, libraries + "/libtheoradec.so.1");
    struct Case
    {
        const char* what;
        bool cutCache;
        const char* said;
    };
    const Case cases[] = {
        {"the movies' cache file cut", true,
         "WARNING: Could not load movie resource OPENINGSUB_OGV."},
        {"a decoder library without its functions", false,
         "WARNING: The video decoder library libtheoradec.so.1 has no th_info_init: movies "
         "cannot be played."},
    };
    const std::string badgeNew = "expect-window mainWindow/omakeButton/newBadge visible\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshProfile();
        const std::string start = Script("start.txt", std::string(theMenuReady) + "quit\n");
        ASSERT_EQ(Wait(Start({"--test-input", start})), 0) << Stderr();

        const std::string resources =
            c.cutCache ? DamagedCopy("datafiles/media/lod2.dat", Damage::Cut) : BQ_CONTENT;
        const std::string gallery =
            Script("gallery.txt", std::string(theMenuReady) + badgeNew +
                                      "+15 move mainWindow/omakeButton\n"
                                      "+12 click mainWindow/omakeButton\n"
                                      "wait log 1500 Showing screen: layouts/omake.layout\n"
                                      "wait idle 300\n"
                                      "click video\n"
                                      "wait idle 300\n"
                                      "expect-window row0/newBadge visible\n"
                                      // The side panel, slid away for a movie that
                                      // failed as it started, comes back of itself.
                                      "click row0\n"
                                      "+40 wait idle 100\n"
                                      "expect-window category visible\n"
                                      "expect-window row0/newBadge visible\n"
                                      "click video\n"
                                      "wait idle 300\n"
                                      "click video\n"
                                      "wait idle 300\n"
                                      "expect-window row0/newBadge visible\n"
                                      "click video\n"
                                      "wait idle 300\n"
                                      "click exit\n"
                                      "wait log 1500 Showing screen: layouts/entry.layout\n"
                                      "wait idle 300\n" +
                                      badgeNew + "expect-no-log ERROR\nquit\n");
        const std::function<void()> noDecoder = [&] {
            setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
        };
        ASSERT_EQ(
            Wait(Start({"--test-input", gallery}, resources, c.cutCache ? nullptr : noDecoder)), 0)
            << Stderr() << ReadText(LogPath());
        EXPECT_EQ(Count(c.said), 1);

        // Read back from omake.sav at the next start, on the whole content again.
        const std::string again =
            Script("again.txt", std::string(theMenuReady) + badgeNew + "quit\n");
        ASSERT_EQ(Wait(Start({"--test-input", again})), 0) << Stderr();
    }
}

}  // namespace
