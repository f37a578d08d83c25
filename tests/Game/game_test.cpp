// Starts the real game on the sample content, lets it run a few ticks, takes a screenshot and
// quits; checks the exit status, the log, the settings and the picture.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
struct Picture
{
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPng(const std::string& path, Picture* out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)
        png_error(png, "unexpected format");
    out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
    for (unsigned row = 0; row < out->height; ++row)
        png_read_row(png, &out->rgb[static_cast<size_t>(row) * out->width * 3], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bq-game.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        myFolder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(myFolder, ignored);
    }

    std::string LogPath() const { return myFolder + "/data/BrenmoorQuennary/log.txt"; }
    std::string SettingsPath() const { return myFolder + "/config/BrenmoorQuennary/settings.conf"; }
    std::string Screenshot() const { return myFolder + "/shot.png"; }

    // Starts the game; returns its process id.
    pid_t Start(std::vector<std::string> args, const std::string& resources = BQ_CONTENT)
    {
        args.insert(args.begin(), {BQ_GAME, "--resources", resources});
        const pid_t pid = fork();
        if (pid == 0)
        {
            setenv("XDG_DATA_HOME", (myFolder + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (myFolder + "/config").c_str(), 1);
            if (std::FILE* err = std::fopen((myFolder + "/stderr.txt").c_str(), "w"))
                dup2(fileno(err), 2);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits at most a minute; -1 when the game did not end by itself.
    static int Wait(pid_t pid)
    {
        for (int i = 0; i < 600; ++i)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    int RunGame(std::vector<std::string> args) { return Wait(Start(std::move(args))); }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::ifstream in(LogPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    int Count(const std::string& line) const
    {
        const std::vector<std::string> lines = Log();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // Each of the lines appears, in this order.
    ::testing::AssertionResult InOrder(const std::vector<std::string>& expected) const
    {
        const std::vector<std::string> lines = Log();
        auto at = lines.begin();
        for (const std::string& line : expected)
        {
            at = std::find(at, lines.end(), line);
            if (at == lines.end())
                return ::testing::AssertionFailure() << "missing or out of order: " << line;
            ++at;
        }
        return ::testing::AssertionSuccess();
    }

    std::string Stderr() const { return ReadText(myFolder + "/stderr.txt"); }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Writes an input script into the test folder; returns its path.
    std::string Script(const std::string& name, const std::string& text) const
    {
        const std::string path = myFolder + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    std::string myFolder;
};

// A fresh profile plays the opening movie (about 100 ticks) before the menu.
const std::vector<std::string> theShotArgs = {"--test-screenshot-after-ticks", "170",
                                              "--test-quit-after-ticks", "190"};
}  // namespace

TEST_F(GameTest, StartsShowsTheMenuAndQuitsCleanly)
{
    std::vector<std::string> args = theShotArgs;
    args.insert(args.end(), {"--test-screenshot", Screenshot()});
    ASSERT_EQ(RunGame(args), 0);
    EXPECT_TRUE(InOrder(
        {"LOG: RenaiLogger initialized.", "LOG: Client initializing.", "LOG: Initializing OpenGL.",
         "LOG: Setting skin.", "LOG: Initializing CEGUI.", "LOG: Loading CEGUI Scheme.",
         "LOG: Loading CEGUI Font.", "LOG: Setting default CEGUI cursor.",
         "LOG: Creating screen: layouts/splashMovie.layout",
         "LOG: Finished creating screen: layouts/mainWindow.layout",
         "LOG: Showing screen: layouts/entry.layout", "LOG: Fade in.", "LOG: Screenshot written.",
         "LOG: Destroying screen: layouts/splashMovie.layout", "LOG: RenaiClient deinitialized.",
         "LOG: RenaiLogger deinitialized."}));
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");
    EXPECT_EQ(Count("LOG: NPOT Textures:      yes"), 1);
    EXPECT_TRUE(std::filesystem::exists(myFolder + "/data/BrenmoorQuennary/CEGUI.log"));
    // The client's own window types are known to the toolkit, and nothing went wrong in it.
    std::ifstream toolkitLog(myFolder + "/data/BrenmoorQuennary/CEGUI.log");
    std::stringstream toolkitText;
    toolkitText << toolkitLog.rdbuf();
    for (const char* type : {"TavoniActivityToken", "TavoniPartialDisk"})
    {
        EXPECT_NE(
            toolkitText.str().find(std::string("WindowFactory for '") + type + "' windows added."),
            std::string::npos)
            << type;
    }
    EXPECT_EQ(toolkitText.str().find("Exception"), std::string::npos) << toolkitText.str();

    Picture picture;
    ASSERT_TRUE(ReadPng(Screenshot(), &picture));
    EXPECT_EQ(picture.width, 1024u);
    EXPECT_EQ(picture.height, 768u);
    const bool uniform = std::all_of(picture.rgb.begin(), picture.rgb.end(),
                                     [&](unsigned char c) { return c == picture.rgb[0]; });
    EXPECT_FALSE(uniform) << "the menu shows its title";
}

TEST_F(GameTest, UnsupportedWidthStartsAt1024x768AndIsCorrected)
{
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "ScreenWidth = 1280\nScreenHeight = 1024\n";
    std::vector<std::string> args = theShotArgs;
    args.insert(args.end(), {"--test-screenshot", Screenshot()});
    ASSERT_EQ(RunGame(args), 0);
    Picture picture;
    ASSERT_TRUE(ReadPng(Screenshot(), &picture));
    EXPECT_EQ(picture.width, 1024u);
    EXPECT_EQ(picture.height, 768u);
    std::ifstream in(SettingsPath());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ScreenWidth = 1024\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("ScreenHeight = 768\n"), std::string::npos) << text.str();
}

TEST_F(GameTest, RunAgainRebuildsTheGameState)
{
    std::vector<std::string> args = {"--test-quit-after-ticks", "20", "--test-rerun-once"};
    ASSERT_EQ(RunGame(args), 0);
    // The first run unlocked the opening movie, so the second goes straight to the menu.
    EXPECT_TRUE(
        InOrder({"LOG: Client initializing.", "LOG: Showing screen: layouts/splashMovie.layout",
                 "LOG: RenaiClient deinitialized.", "LOG: Client initializing.",
                 "LOG: Showing screen: layouts/entry.layout", "LOG: RenaiClient deinitialized.",
                 "LOG: RenaiLogger deinitialized."}));
    EXPECT_EQ(Count("LOG: Client initializing."), 2);
    EXPECT_EQ(Count("LOG: NPOT Textures:      yes"), 1)
        << "the capabilities are read once per process";
}

// Each cycle logs its memory after its clean-up. The heap the clean-up leaves behind must not
// grow from one cycle to the next; peak figures depend on the build (the sanitizer's
// quarantine) and are measured on a release build instead.
TEST_F(GameTest, RunAgainCyclesLeaveNothingBehindOnTheHeap)
{
    ASSERT_EQ(RunGame({"--test-quit-after-ticks", "20", "--test-reruns", "2"}), 0);
    std::vector<long long> heap;
    for (const std::string& line : Log())
    {
        const std::string prefix = "LOG: Run " + std::to_string(heap.size() + 1) + " memory: ";
        const size_t at = line.find("heap in use ");
        if (line.compare(0, prefix.size(), prefix) == 0 && at != std::string::npos)
            heap.push_back(std::stoll(line.substr(at + 12)));
    }
    ASSERT_EQ(heap.size(), 3u);
    EXPECT_GT(heap[0], 0);
    EXPECT_LT(heap[2] - heap[0], 1 << 20) << heap[0] << " then " << heap[2];
    EXPECT_EQ(Count("LOG: Client initializing."), 3);
}

TEST_F(GameTest, TerminationWhileLoadingEndsCleanlyAfterLoading)
{
    const pid_t pid = Start({"--test-load-delay-ms", "1500"});
    bool loading = false;
    for (int i = 0; i < 300 && !loading; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<std::string> lines = Log();
        loading = std::find(lines.begin(), lines.end(), "LOG: Creating window.") != lines.end();
    }
    ASSERT_TRUE(loading);
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
    // A fresh profile has not seen the opening movie: its screen comes first.
    EXPECT_TRUE(InOrder({"LOG: Quit requested while loading; quitting once loading has finished.",
                         "LOG: Showing screen: layouts/splashMovie.layout",
                         "LOG: RenaiClient deinitialized.", "LOG: RenaiLogger deinitialized."}));
}

TEST_F(GameTest, UnusableResourcesFolderExitsWithStatus1)
{
    EXPECT_EQ(Wait(Start({}, myFolder + "/missing")), 1);
    EXPECT_FALSE(std::filesystem::exists(LogPath())) << "nothing is created";
}

TEST_F(GameTest, NoUsableApplicationDataFolderExitsWithStatus1)
{
    // A file where the data folder should be: no folder can be made under it.
    std::ofstream(myFolder + "/data") << "not a folder";
    EXPECT_EQ(RunGame({"--test-quit-after-ticks", "1"}), 1);
    EXPECT_NE(Stderr().find("application-data folder"), std::string::npos) << Stderr();
}

TEST_F(GameTest, InputScriptWaitsExpectsTakesAScreenshotAndQuits)
{
    const std::string script = Script("menu.txt",
                                      "wait log 600 Showing screen: layouts/entry.layout\n"
                                      "wait idle 200\n"
                                      "focus\n"
                                      "+15 move 500 300\n"
                                      "keydown Down\n"
                                      "keyup Down\n"
                                      "text ab\n"
                                      "expect-screen MainMenu\n"
                                      "expect-window mainWindow/newButton visible\n"
                                      "expect-no-log ERROR:\n"
                                      "screenshot " +
                                          Screenshot() +
                                          "\n"
                                          "expect-log Screenshot written.\n"
                                          "quit\n"
                                          "expect-screen Nowhere\n");
    const std::string record = myFolder + "/record.txt";
    ASSERT_EQ(RunGame({"--test-input", script, "--test-record-input", record}), 0) << Stderr();
    Picture picture;
    EXPECT_TRUE(ReadPng(Screenshot(), &picture));
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");

    // The recorder wrote the same input in the script's own format, with the tick of each event.
    const std::string recorded = ReadText(record);
    for (const char* line : {" focus\n", " move 500 300\n", " keydown Down\n", " keyup Down\n",
                             " text a\n", " text b\n", " quit\n"})
        EXPECT_NE(recorded.find(line), std::string::npos) << line << " in\n" << recorded;
    EXPECT_EQ(recorded.find("@0 focus"), std::string::npos) << "events carry their tick";
    ASSERT_EQ(RunGame({"--test-input", record}), 0) << "a recording replays\n" << Stderr();
}

TEST_F(GameTest, InputScriptFailuresEndTheGameAfterItsCleanUp)
{
    const struct
    {
        const char* script;
        const char* reason;
    } cases[] = {
        {"wait log 600 Showing screen: layouts/entry.layout\nexpect-screen File\n",
         "line 2: the screen is 'MainMenu', not 'File'"},
        {"wait idle 300\n# missing\nclick noSuchButton\nquit\n",
         "line 3: no window 'noSuchButton'"},
        {"wait log 5 Never written\n",
         "line 1: waited 5 ticks for a log line with 'Never written'"},
    };
    for (const auto& c : cases)
    {
        const std::string script = Script("fail.txt", c.script);
        EXPECT_EQ(RunGame({"--test-input", script}), 3) << c.script;
        EXPECT_NE(Stderr().find(c.reason), std::string::npos) << Stderr();
        const std::vector<std::string> lines = Log();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.rfind(
                                               std::string("WARNING: Input script ") + c.reason,
                                               0) == 0;
                                }),
                  1)
            << c.reason;
        EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.") << "the clean-up ran";
    }
}

TEST_F(GameTest, BadInputScriptIsRefusedBeforeTheGameStarts)
{
    const std::string script = Script("bad.txt", "# fine\nkey Return\nclick here and there\n");
    EXPECT_EQ(RunGame({"--test-input", script}), 2);
    EXPECT_NE(Stderr().find(script + ":3: unknown mouse button 'and'"), std::string::npos)
        << Stderr();
    EXPECT_FALSE(std::filesystem::exists(LogPath())) << "nothing started";
    EXPECT_EQ(RunGame({"--test-input", myFolder + "/absent.txt"}), 2);
}

TEST_F(GameTest, FifosAndFoldersInPlaceOfItsFilesNeitherHangNorStopTheGame)
{
    const std::string base = myFolder;
    for (bool fifo : {true, false})
    {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        myFolder = base + (fifo ? "/fifo" : "/folder");
        const std::string data = myFolder + "/data/BrenmoorQuennary";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
        const std::vector<std::string> files = {SettingsPath(), data + "/omake.sav",
                                                data + "/0.sav", data + "/1.sav"};
        for (const std::string& path : files)
        {
            if (fifo)
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
            else
                ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
        }

        const pid_t pid = Start({});
        bool shown = false;
        for (int i = 0; i < 1500 && !shown; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::vector<std::string> lines = Log();
            shown = std::find(lines.begin(), lines.end(),
                              "LOG: Showing screen: layouts/entry.layout") != lines.end();
        }
        EXPECT_TRUE(shown) << "the game started and its menu looked for saves";
        const auto asked = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        EXPECT_EQ(Wait(pid), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
        EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");
        // The files it reads at start and the slots the menu looks at are named once each.
        for (const std::string& path : files)
            EXPECT_EQ(Count("WARNING: " + path + " is not a regular file; it cannot be used."), 1)
                << path;
    }
    myFolder = base;
}

// Waits for the title screen and the end of its fade-in, and gives the window the focus.
const char* const theMenuReady =
    "wait log 1500 Showing screen: layouts/entry.layout\n"
    "wait idle 200\n"
    "focus\n";

// Script lines from the start to a new game waiting for the player's first choice: the menu's
// New, then clicks through the opening's lines.
std::string NewGameAfterTheOpening()
{
    std::string script = std::string(theMenuReady) +
                         "+15 click mainWindow/newButton\n"
                         "wait log 600 Showing screen: layouts/mainWindow.layout\n";
    for (int i = 0; i < 24; ++i)
        script += "+6 click 512 700\n";
    return script + "wait idle 600\n";
}

TEST_F(GameTest, MenuWithoutSavesHoverArrowsAndExit)
{
    const std::string hover = myFolder + "/hover.png";
    const std::string script =
        Script("menu.txt", std::string(theMenuReady) +
                               "expect-window mainWindow/continueButton disabled\n"
                               "expect-window mainWindow/loadButton disabled\n"
                               "expect-window mainWindow/settingsButton enabled\n"
                               "expect-window version visible\n"
                               "+15 move mainWindow/newButton\n"
                               "+15 screenshot " +
                               hover +
                               "\n"
                               "expect-window mainWindow/newButton active\n"
                               // Off the buttons, then the arrows: continue and load are skipped.
                               "move 100 700\n"
                               "+12 key Down\n"
                               "expect-window mainWindow/newButton active\n"
                               "+12 key Down\n"
                               "expect-window mainWindow/settingsButton active\n"
                               "+12 key Up\n"
                               "+12 key Up\n"
                               "expect-window mainWindow/exitButton active\n"
                               // The mouse takes over from the keyboard.
                               "+12 move mainWindow/omakeButton\n"
                               "+12 expect-window mainWindow/omakeButton active\n"
                               "click mainWindow/exitButton\n"
                               "+100 expect-screen Nowhere\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: RenaiScreenMainMenu initialized."), 1);
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");

    // The grown button is drawn wider than the others: its highlight reaches further left.
    Picture picture;
    ASSERT_TRUE(ReadPng(hover, &picture));
    const auto pixel = [&](unsigned x, unsigned y) {
        const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
        return std::vector<unsigned char>(picture.rgb.begin() + at, picture.rgb.begin() + at + 3);
    };
    // Row of the new button (top) and of the exit button (bottom), just left of their normal edge.
    EXPECT_NE(pixel(378, 330), pixel(378, 605));
}

TEST_F(GameTest, MenuDownAndReturnStartANewGame)
{
    const std::string script =
        Script("new.txt", std::string(theMenuReady) +
                              "key Down\n"
                              "expect-window mainWindow/newButton active\n"
                              "key Return\n"
                              "wait log 300 Showing screen: layouts/mainWindow.layout\n"
                              "expect-screen MainWindow\n"
                              "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}

// A new game played to its first school day, which shows a decal on each layer, moves both and
// hides them: the pictures appear on the classroom, follow the moves and are gone after the
// hides, while the scene goes on line by line.
TEST_F(GameTest, TheFirstSchoolDayShowsMovesAndHidesItsDecals)
{
    // Voices off: the lip data of a cached voice comes with the wait box, still a stand-in.
    // Lines appear at once.
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string shown = myFolder + "/shown.png";
    const std::string moved = myFolder + "/moved.png";
    const std::string hidden = myFolder + "/hidden.png";
    const std::string nextLine = "+10 wait window 900 textboxroot/textbox/idle\nclick 512 690\n";
    const std::string script =
        Script("decals.txt",
               std::string(theMenuReady) + "key Down\nkey Return\n" +
                   "wait log 600 Showing screen: layouts/mainWindow.layout\n"
                   "wait idle 600\n"
                   "+5 click Rest\n"
                   // The welcome: two lines and a question, whose answers come in either order. The
                   // first one shown is taken; "Yes, please." has one more line and a pause before
                   // the last line, which the late click ends.
                   "wait log 600 Starting Event: 0xe033e2ef\n" +
                   nextLine + nextLine + nextLine +
                   "+30 wait idle 300\n"
                   "move 285 658\n"
                   "+5 click 285 658\n" +
                   nextLine + "+120 click 512 690\n" +
                   "wait log 600 Activating main screen shower\n"
                   "wait idle 600\n"
                   "+5 click Rest\n"
                   // The first school day: the decals show during the first line, move before the
                   // second and go before the third.
                   "wait log 600 Starting Event: 0xa4ff2fd7\n"
                   "wait window 600 border/SWEATDECAL_TGA#2\n"
                   "+10 wait window 900 textboxroot/textbox/idle\n"
                   "screenshot " +
                   shown + "\n" + nextLine +
                   "+10 wait window 900 textboxroot/textbox/idle\n"
                   "screenshot " +
                   moved + "\n" + nextLine +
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
                                "wait log 600 Showing screen: layouts/mainWindow.layout\n"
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

TEST_F(GameTest, SystemMenuArrowsToSaveAndReturnShowTheFileScreen)
{
    const std::string script =
        NewGameAfterTheOpening() +
        "click System\n"
        "+30 expect-window system visible\n"
        // Off the menu, which opened under the pointer: the keys start from no item.
        "move 100 700\n"
        "+5 key Down\n"
        "expect-window system/menu/resumeButton active\n"
        "key Down\n"
        "key Down\n"
        "expect-window system/menu/saveButton active\n"
        "key Return\n"
        "wait log 600 Showing screen: layouts/file.layout\n"
        "expect-screen File\n"
        "expect-no-log ERROR:\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("system.txt", script)}), 0) << Stderr();
}

TEST_F(GameTest, MenuSettingsOpenCloseAndRestartAtANewSize)
{
    const std::string shot = myFolder + "/800.png";
    const std::string script = Script(
        "settings.txt", std::string(theMenuReady) +
                            "+15 click mainWindow/settingsButton\n"
                            "+40 expect-window settings visible\n"
                            "expect-window mainWindow hidden\n"
                            "expect-window settings/display/labelresolution/1024x768 visible\n"
                            "click settings/settingcancel\n"
                            "+40 expect-window settings hidden\n"
                            "expect-window mainWindow/newButton visible\n"
                            "+15 click mainWindow/settingsButton\n"
                            "+40 click settings/display/labelresolution/800x600\n"
                            "+5 click settings/settingsave\n"
                            // The game rebuilds itself at the new size.
                            "wait log 1500 Showing screen: layouts/entry.layout\n"
                            "wait idle 200\n"
                            "screenshot " +
                            shot +
                            "\n"
                            "+5 quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: Client initializing."), 2);
    const std::string settings = ReadText(SettingsPath());
    EXPECT_NE(settings.find("ScreenWidth = 800\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("ScreenHeight = 600\n"), std::string::npos) << settings;
    Picture picture;
    ASSERT_TRUE(ReadPng(shot, &picture));
    EXPECT_EQ(picture.width, 800u);
    EXPECT_EQ(picture.height, 600u);
    for (const std::string& line : Log())
        EXPECT_EQ(line.rfind("ERROR", 0), std::string::npos) << line;
}

TEST_F(GameTest, FirstStartPlaysTheOpeningThenTheMenuAndLaterStartsSkipIt)
{
    const std::string frame = myFolder + "/opening.png";
    const std::string first = Script("first.txt",
                                     "wait log 300 Showing screen: layouts/splashMovie.layout\n"
                                     "expect-screen SplashMovie\n"
                                     "+20 screenshot " +
                                         frame +
                                         "\n"
                                         "wait log 1500 Showing screen: layouts/entry.layout\n"
                                         // Straight on, without a fade of its own.
                                         "wait idle 15\n"
                                         // The opening's entries are unlocked and not seen yet.
                                         "expect-window mainWindow/omakeButton/newBadge visible\n"
                                         "quit\n");
    ASSERT_EQ(RunGame({"--test-input", first}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: Showing screen: layouts/entry.layout"), 1);
    EXPECT_TRUE(std::filesystem::exists(myFolder + "/data/BrenmoorQuennary/omake.sav"));
    Picture picture;
    ASSERT_TRUE(ReadPng(frame, &picture));
    EXPECT_FALSE(std::all_of(picture.rgb.begin(), picture.rgb.end(), [&](unsigned char c) {
        return c == picture.rgb[0];
    })) << "a frame of the movie shows";

    const std::string later = Script("later.txt",
                                     "wait log 300 Showing screen: layouts/entry.layout\n"
                                     "expect-window mainWindow/omakeButton/newBadge visible\n"
                                     "quit\n");
    ASSERT_EQ(RunGame({"--test-input", later}), 0) << Stderr();
    EXPECT_EQ(Count("LOG: Showing screen: layouts/splashMovie.layout"), 0);
}

TEST_F(GameTest, ResourcesWithoutTheOpeningMovieReachTheMenu)
{
    // The sample content, with every file but the cache file holding the movies.
    const std::filesystem::path content = BQ_CONTENT;
    const std::filesystem::path resources = myFolder + "/resources";
    std::filesystem::create_directories(resources / "datafiles/media");
    std::filesystem::create_directory_symlink(content / "doc", resources / "doc");
    for (const auto& entry : std::filesystem::directory_iterator(content / "datafiles"))
    {
        if (entry.path().filename() != "media")
            std::filesystem::create_symlink(entry.path(),
                                            resources / "datafiles" / entry.path().filename());
    }
    for (const auto& entry : std::filesystem::directory_iterator(content / "datafiles/media"))
    {
        if (entry.path().filename() != "lod2.dat")
            std::filesystem::create_symlink(
                entry.path(), resources / "datafiles/media" / entry.path().filename());
    }
    const std::string script = Script("nomovie.txt",
                                      "wait log 300 Could not load movie resource.\n"
                                      "wait log 300 Showing screen: layouts/entry.layout\n"
                                      "wait idle 100\n"
                                      "expect-screen MainMenu\n"
                                      "quit\n");
    EXPECT_EQ(Wait(Start({"--test-input", script}, resources.string())), 0) << Stderr();
    EXPECT_EQ(Count("WARNING: Could not load movie resource."), 1);
}

TEST_F(GameTest, NewDuringAHoverGrowWaitsForTheGrowAndTheMusicFade)
{
    // A fade-out alone takes 42 ticks; the title music's 75-tick fade holds the switch longer.
    const std::string script = Script("grow.txt", std::string(theMenuReady) +
                                                      "+15 move mainWindow/newButton\n"
                                                      "+2 click mainWindow/newButton\n"
                                                      "+60 expect-screen MainMenu\n"
                                                      "wait log 100 Showing screen: "
                                                      "layouts/mainWindow.layout\n"
                                                      "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
}

// The gallery from the menu: after the opening movie's two unlocks, the opening theme plays and
// the opening runs full screen with the side panel away until it ends; both are then seen, also
// for the next start, which reads them back from omake.sav.
TEST_F(GameTest, GalleryPlaysTheUnlockedThemeAndMovieAndMarksThemSeen)
{
    const std::string home = myFolder + "/home.png";
    const std::string list = myFolder + "/list.png";
    const std::string movie = myFolder + "/movie.png";
    const std::string script = Script("gallery.txt",
                                      "wait log 3000 Showing screen: layouts/entry.layout\n"
                                      "wait idle 600\n"
                                      "focus\n"
                                      "expect-window mainWindow/omakeButton/newBadge visible\n"
                                      "+15 move mainWindow/omakeButton\n"
                                      "+12 click mainWindow/omakeButton\n"
                                      "wait log 600 Showing screen: layouts/omake.layout\n"
                                      "wait idle 300\n"
                                      "expect-screen Omake\n"
                                      "expect-window summary visible\n"
                                      "screenshot " +
                                          home +
                                          "\n"
                                          "click music\n"
                                          "wait idle 300\n"
                                          "expect-window textlist visible\n"
                                          "expect-window row0/newBadge visible\n"
                                          "click row0\n"
                                          "+5 expect-window row0/newBadge hidden\n"
                                          "screenshot " +
                                          list +
                                          "\n"
                                          "click music\n"
                                          "wait idle 300\n"
                                          "click video\n"
                                          "wait idle 300\n"
                                          "click row0\n"
                                          "+40 expect-window category hidden\n"
                                          "screenshot " +
                                          movie +
                                          "\n"
                                          "wait idle 1500\n"
                                          "expect-window category visible\n"
                                          "click video\n"
                                          "wait idle 300\n"
                                          "click exit\n"
                                          "wait log 600 Showing screen: layouts/entry.layout\n"
                                          "wait idle 300\n"
                                          "expect-screen MainMenu\n"
                                          "expect-window mainWindow/omakeButton/newBadge hidden\n"
                                          "expect-no-log ERROR:\n"
                                          "quit\n");
    ASSERT_EQ(RunGame({"--test-input", script}), 0) << Stderr();
    Picture homeShot, listShot, movieShot;
    ASSERT_TRUE(ReadPng(home, &homeShot));
    ASSERT_TRUE(ReadPng(list, &listShot));
    ASSERT_TRUE(ReadPng(movie, &movieShot));
    EXPECT_NE(homeShot.rgb, listShot.rgb) << "the open list shows";
    EXPECT_NE(homeShot.rgb, movieShot.rgb) << "the movie covers the gallery";
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");

    // Read back at the next start: nothing new is left to show on the menu.
    const std::string again = Script("again.txt",
                                     "wait log 3000 Showing screen: layouts/entry.layout\n"
                                     "wait idle 600\n"
                                     "expect-window mainWindow/omakeButton/newBadge hidden\n"
                                     "quit\n");
    ASSERT_EQ(RunGame({"--test-input", again}), 0) << Stderr();
}

// The file screen end to end: a new game saves into slot 2 with a typed memo from the system
// menu's Save; the next start loads from the menu, where the newest save is preselected, Details
// opens the overview, a corrupted slot's load shows its message until clicked and Return goes
// back to the menu, whose Continue then loads the save.
TEST_F(GameTest, FileScreenSavesFromTheGameAndLoadsFromTheMenu)
{
    const std::string save =
        NewGameAfterTheOpening() +
        "click StandInButtonPanel/System\n"
        "+30 click system/menu/saveButton\n"
        "wait log 600 Showing screen: layouts/file.layout\n"
        "wait window 100 file\n"
        // The greeting: the first click ends its typing, the second dismisses it.
        "+60 click 512 400\n"
        "+30 click 512 400\n"
        "wait idle 300\n"
        "expect-window file/fileselect enabled\n"
        "expect-window file/filedetails disabled\n"
        "key Down\n"
        "key Tab\n"
        "text My memo\n"
        "key Return\n"
        "wait log 100 Saved slot 2.\n"
        "wait log 600 Showing screen: layouts/mainWindow.layout\n"
        "expect-no-log ERROR:\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("save.txt", save)}), 0) << Stderr();
    const std::string data = myFolder + "/data/BrenmoorQuennary";
    ASSERT_TRUE(std::filesystem::exists(data + "/2.sav"));

    // Slot 5: an older copy whose header checks and whose game data does not.
    std::filesystem::copy_file(data + "/2.sav", data + "/5.sav");
    {
        std::fstream file(data + "/5.sav", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(5000);
        file.put('\x5a');
        file.put('\xa5');
    }
    std::filesystem::last_write_time(
        data + "/5.sav",
        std::filesystem::last_write_time(data + "/2.sav") - std::chrono::seconds(100));
    const std::string load =
        "wait log 1500 Showing screen: layouts/entry.layout\n"
        "wait idle 200\n"
        "focus\n"
        "+15 click mainWindow/loadButton\n"
        "wait log 600 Showing screen: layouts/file.layout\n"
        "wait window 100 file\n"
        "+60 click 512 400\n"
        "+30 click 512 400\n"
        "wait idle 300\n"
        "expect-window file/fileselect enabled\n"
        "expect-window file/filedetails enabled\n"
        "expect-window file/memo hidden\n"
        "click file/filedetails\n"
        "wait idle 100\n"
        "expect-window overview visible\n"
        "expect-window file hidden\n"
        "click overview/overviewclose\n"
        "wait idle 100\n"
        "expect-window file visible\n"
        // From slot 2 down to slot 5, then Select.
        "key Down\n"
        "key Down\n"
        "key Down\n"
        "key Return\n"
        "wait log 100 Could not load slot 5.\n"
        "+120 expect-window textboxroot visible\n"
        "expect-screen File\n"
        "click 512 400\n"
        "+30 click 512 400\n"
        "wait idle 100\n"
        "expect-window textboxroot hidden\n"
        "click file/filereturn\n"
        "wait log 600 Showing screen: layouts/entry.layout\n"
        "wait idle 200\n"
        "click mainWindow/continueButton\n"
        "wait log 600 Showing screen: layouts/mainWindow.layout\n"
        "expect-no-log ERROR:\n"
        "expect-no-log Could not load the save\n"
        "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("load.txt", load)}), 0) << Stderr();
}

// With no sound card the opening still plays, silently, and the menu follows.
TEST_F(GameTest, WithoutASoundDriverTheOpeningPlaysAndTheMenuFollows)
{
    // Allegro reads its settings from the folder named by ALLEGRO.
    std::ofstream(myFolder + "/allegro.cfg") << "[sound]\ndigi_card = 0\n";
    const std::string frame = myFolder + "/opening.png";
    const std::string script = Script("silent.txt",
                                      "wait log 300 Showing screen: layouts/splashMovie.layout\n"
                                      "@25 screenshot " +
                                          frame +
                                          "\n"
                                          "expect-screen SplashMovie\n"
                                          "wait log 1500 Showing screen: layouts/entry.layout\n"
                                          "wait idle 200\n"
                                          "expect-screen MainMenu\n"
                                          "expect-no-log ERROR:\n"
                                          "quit\n");
    setenv("ALLEGRO", myFolder.c_str(), 1);
    const int status = RunGame({"--test-input", script});
    unsetenv("ALLEGRO");
    ASSERT_EQ(status, 0) << Stderr();
    EXPECT_EQ(Count("WARNING: Only the null sound driver is available: running without sound.") +
                  Count("WARNING: No sound driver: running without sound."),
              1);
    EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");
    Picture picture;
    ASSERT_TRUE(ReadPng(frame, &picture));
    EXPECT_FALSE(std::all_of(picture.rgb.begin(), picture.rgb.end(), [&](unsigned char c) {
        return c == picture.rgb[0];
    })) << "a frame of the movie shows";
}

namespace {
// Pixels that differ between two pictures of the same size inside [x0, x1) x [y0, y1).
int DifferingPixels(const Picture& a, const Picture& b, unsigned x0, unsigned y0, unsigned x1,
                    unsigned y1)
{
    int count = 0;
    for (unsigned y = y0; y < y1; ++y)
    {
        for (unsigned x = x0; x < x1; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
            count +=
                std::equal(a.rgb.begin() + at, a.rgb.begin() + at + 3, b.rgb.begin() + at) ? 0 : 1;
        }
    }
    return count;
}

std::vector<unsigned char> PixelAt(const Picture& picture, unsigned x, unsigned y)
{
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return std::vector<unsigned char>(picture.rgb.begin() + at, picture.rgb.begin() + at + 3);
}

// From the title screen into a new game on the game screen, once its fade-in has ended.
const char* const theNewGame =
    "key Down\n"
    "key Return\n"
    "wait log 600 Showing screen: layouts/mainWindow.layout\n"
    "wait idle 300\n"
    "expect-screen MainWindow\n";

// The said line waiting for its click (the idle mark shows), a little after its box settled.
const char* const theLineShown =
    "wait window 300 textboxroot/textbox/idle\n"
    "+15 ";
}  // namespace

// The angel's show of the game screen's scene commands: shake, extra shower, pause, pop-up and a
// tiled background; the quit box by Escape; then an activity, whose first event flies its token.
TEST_F(GameTest, GameScreenPlaysAnEventWithItsSceneCommandsAndTheQuitBox)
{
    const std::string shot = myFolder + "/shot";
    const std::string script =
        Script("screen.txt", std::string(theMenuReady) + theNewGame + "screenshot " + shot +
                                 "-calm0.png\n" + "+1 screenshot " + shot + "-calm1.png\n" +
                                 "+10 click StandInButtonPanel/Angel\n"
                                 "wait log 300 Starting Event: 0x93938870\n" +
                                 theLineShown +
                                 "click textboxroot/textbox\n"
                                 "wait window 300 textboxroot/textbox/chatbubble\n"
                                 // "Show me some magic!", the second of the kept order.
                                 "+30 click 350 658\n"
                                 "+30 screenshot " +
                                 shot + "-shake0.png\n" + "+1 screenshot " + shot +
                                 "-shake1.png\n" + "+1 screenshot " + shot + "-shake2.png\n" +
                                 "+1 screenshot " + shot + "-shake3.png\n" +
                                 "wait window 300 messagebox\n"
                                 "+35 expect-window messagebox visible\n"
                                 // No quit box over the message box.
                                 "key Escape\n"
                                 "+20 expect-window message hidden\n"
                                 "click messagebox/messageok\n"
                                 "+40 expect-window messagebox hidden\n"
                                 // The pause that follows waits for a click.
                                 "click 500 300\n" +
                                 theLineShown +
                                 "click textboxroot/textbox\n"
                                 "wait idle 300\n"
                                 "key Escape\n"
                                 "+20 expect-window message visible\n"
                                 "key Escape\n"
                                 "+20 expect-window message hidden\n"
                                 "click StandInButtonPanel/Study\n"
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
    // Every other frame is moved by a random amount, which can be small: the largest change of
    // three pairs counts.
    Picture calm[2], shaken[4];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ReadPng(shot + "-calm" + std::to_string(i) + ".png", &calm[i]));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ReadPng(shot + "-shake" + std::to_string(i) + ".png", &shaken[i]));
    int shake = 0;
    for (int i = 0; i < 3; ++i)
        shake = std::max(shake, DifferingPixels(shaken[i], shaken[i + 1], 30, 330, 1000, 430));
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
        "dolls.txt", std::string(theMenuReady) + theNewGame + "screenshot " + shot + "-room.png\n" +
                         "+10 click StandInButtonPanel/Study\n"
                         "wait log 600 Starting Event: 0xe033e2ef\n"
                         "wait window 600 textboxroot\n"
                         "+2 screenshot " +
                         shot + "-say0.png\n" + "+3 screenshot " + shot + "-say1.png\n" +
                         "+3 screenshot " + shot + "-say2.png\n" + theLineShown +
                         "click textboxroot/textbox\n" + theLineShown +
                         "click textboxroot/textbox\n" + theLineShown + "screenshot " + shot +
                         "-happy.png\n" + "expect-no-log ERROR:\n" + "quit\n");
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
    EXPECT_NE(PixelAt(happy, 307, 250), PixelAt(say[0], 307, 250)) << "another expression";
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
                       "+10 click StandInButtonPanel/Study\n"
                       "wait log 600 Starting Event: 0xe033e2ef\n"
                       // The first line goes with its voice; the second types at the chosen speed.
                       "wait window 600 textboxroot/textbox/idle\n"
                       "+15 click textboxroot/textbox\n"
                       "+20 screenshot " +
                       shot + "-typing.png\n" + "expect-window textboxroot/textbox/idle hidden\n" +
                       "click " + logButton + "\n" + "+5 screenshot " + shot + "-log.png\n" +
                       "expect-window textboxroot/textbox/idle visible\n" + "click " + logButton +
                       "\n" + "+30 click " + speedButton + "\n" + theLineShown +
                       "click textboxroot/textbox\n" + theLineShown +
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
