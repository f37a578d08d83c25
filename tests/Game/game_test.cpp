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

    std::string myFolder;
};

const std::vector<std::string> theShotArgs = {"--test-screenshot-after-ticks", "60",
                                              "--test-quit-after-ticks", "80"};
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
    EXPECT_TRUE(InOrder({"LOG: Client initializing.", "LOG: Showing screen: layouts/entry.layout",
                         "LOG: RenaiClient deinitialized.", "LOG: Client initializing.",
                         "LOG: Showing screen: layouts/entry.layout",
                         "LOG: RenaiClient deinitialized.", "LOG: RenaiLogger deinitialized."}));
    EXPECT_EQ(Count("LOG: Client initializing."), 2);
    EXPECT_EQ(Count("LOG: NPOT Textures:      yes"), 1)
        << "the capabilities are read once per process";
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
