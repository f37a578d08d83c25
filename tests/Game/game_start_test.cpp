// Start-up, run-again, clean-up and the input script itself.
#include "gametest.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>

// ThreadSanitizer's allocator keeps no figures the game's memory log could read.
#if defined(__SANITIZE_THREAD__)
constexpr bool theHeapIsCounted = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool theHeapIsCounted = false;
#else
constexpr bool theHeapIsCounted = true;
#endif
#else
constexpr bool theHeapIsCounted = true;
#endif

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

// Each setting the game cannot use is replaced, and the log names it once, with its value and what
// is used instead; a usable one is not named.
TEST_F(GameTest, IgnoredSettingsAreNamedInTheLog)
{
    const struct
    {
        const char* settings;
        std::vector<std::string> warnings;
    } cases[] = {
        {"ScreenWidth = 0\nScreenHeight = 0\nTextBoxScrollSpeed = 2147483647\n",
         {"Setting ScreenWidth = 0 is not a supported screen size; using 1024 instead.",
          "Setting ScreenHeight = 0 is not a supported screen size; using 768 instead.",
          "Setting TextBoxScrollSpeed = 2147483647 is not a text speed (0 to 3); using 0 "
          "instead."}},
        {"ScreenWidth = 100000\nScreenHeight = 100000\nTextBoxScrollSpeed = -1\n",
         {"Setting ScreenWidth = 100000 is not a supported screen size; using 1024 instead.",
          "Setting ScreenHeight = 100000 is not a supported screen size; using 768 instead.",
          "Setting TextBoxScrollSpeed = -1 is not a text speed (0 to 3); using 0 instead."}},
        {"ScreenWidth = 800\nScreenHeight = 768\nTextBoxScrollSpeed = 3\n",
         {"Setting ScreenHeight = 768 is not a supported screen size; using 600 instead."}},
    };
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.settings);
        std::ofstream(SettingsPath()) << c.settings;
        ASSERT_EQ(RunGame({"--test-quit-after-ticks", "20"}), 0) << Stderr();
        for (const std::string& warning : c.warnings)
            EXPECT_EQ(Count("WARNING: " + warning), 1) << warning;
        const std::vector<std::string> lines = Log();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.rfind("WARNING: Setting ", 0) == 0;
                                }),
                  static_cast<long>(c.warnings.size()));
    }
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
    if (theHeapIsCounted)
    {
        EXPECT_GT(heap[0], 0);
    }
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

TEST_F(GameTest, LosingTheDisplayEndsTheGameWithALogLine)
{
    const std::string script = Script("menu.txt", std::string(theMenuReady) + "+500 key Escape\n");
    const pid_t game = Start({"--test-input", script});
    for (int i = 0; i < 600 && Count("LOG: Fade in.") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(Count("LOG: Fade in."), 1);
    StopDisplay();
    EXPECT_EQ(Wait(game, 30), 1);
    EXPECT_EQ(Count("WARNING: Lost the connection to the display; quitting."), 1);
    EXPECT_EQ(Stderr().find("Sanitizer"), std::string::npos) << Stderr();
}

TEST_F(GameTest, UnusableResourcesFolderExitsWithStatus1)
{
    EXPECT_EQ(Wait(Start({}, myFolder + "/missing")), 1);
    EXPECT_FALSE(std::filesystem::exists(LogPath())) << "nothing is created";
}

// Without a media folder for its resolution the media library cannot start: the game ends with
// its error line and status 1, not an abort.
TEST_F(GameTest, NoMediaFolderEndsTheStartWithStatus1)
{
    // The sample content's files by links, all but the media folder for 1024x768.
    const std::filesystem::path content = BQ_CONTENT;
    const std::filesystem::path resources = myFolder + "/resources";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content))
    {
        const std::filesystem::path relative = entry.path().lexically_relative(content);
        if (entry.is_directory())
            std::filesystem::create_directories(resources / relative);
        else if (relative.parent_path() != "datafiles/media/high")
            std::filesystem::create_symlink(entry.path(), resources / relative);
    }
    std::filesystem::remove(resources / "datafiles/media/high");
    EXPECT_EQ(Wait(Start({"--test-quit-after-ticks", "1"}, resources.string())), 1);
    const std::vector<std::string> lines = Log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ERROR: Failed initializing datafile facility.");
    EXPECT_NE(Stderr().find("Failed initializing datafile facility."), std::string::npos)
        << Stderr();
}

// Something other than a folder at the data folder's name, or at its parent's: the start ends
// with status 1 and a line naming the folder and the reason; nothing is written or made through
// a link.
TEST_F(GameTest, NoUsableApplicationDataFolderExitsWithStatus1)
{
    const std::string base = myFolder;
    const std::string outside = base + "/outside.txt";
    const std::string nowhere = base + "/nowhere";
    const struct
    {
        const char* what;
        std::function<void(const std::string&)> arrange;
        const char* reason;
    } cases[] = {
        {"a file in the parent's place",
         [](const std::string& at) {
             std::filesystem::remove(std::filesystem::path(at).parent_path());
             std::ofstream(std::filesystem::path(at).parent_path()) << "x";
         },
         "Not a directory"},
        {"a file", [](const std::string& at) { std::ofstream(at) << "x"; }, "Not a directory"},
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "Not a directory"},
        {"a link to a file elsewhere",
         [&](const std::string& at) { std::filesystem::create_symlink(outside, at); },
         "Not a directory"},
        {"a link to nowhere",
         [&](const std::string& at) { std::filesystem::create_symlink(nowhere, at); },
         "No such file or directory"},
    };
    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        myFolder = base + "/case" + std::to_string(++number);
        const std::string data = myFolder + "/data/BrenmoorQuennary";
        std::filesystem::create_directories(myFolder + "/data");
        std::ofstream(outside) << "not the game's";
        c.arrange(data);
        EXPECT_EQ(RunGame({"--test-quit-after-ticks", "1"}), 1);
        EXPECT_NE(Stderr().find("brenmoor: no usable application-data folder: " + data +
                                " cannot be made (" + c.reason + ")\n"),
                  std::string::npos)
            << Stderr();
        EXPECT_EQ(ReadText(outside), "not the game's");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nowhere)));
    }
    myFolder = base;
}

TEST_F(GameTest, ApplicationDataFolderThatCannotBeWrittenExitsWithStatus1)
{
    // A folder no one can create files in, not even root (the tests may run as root, for whom
    // permission bits do not count).
    std::filesystem::create_directories(myFolder + "/data");
    std::filesystem::create_directory_symlink("/proc/self/fdinfo",
                                              myFolder + "/data/BrenmoorQuennary");
    EXPECT_EQ(RunGame({"--test-quit-after-ticks", "1"}), 1);
    EXPECT_NE(Stderr().find("cannot write to the application-data folder " + myFolder +
                            "/data/BrenmoorQuennary"),
              std::string::npos)
        << Stderr();
}

// The processes and threads a user runs: all of them count against the user's thread limit.
static rlim_t TasksOf(uid_t uid)
{
    rlim_t count = 0;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error))
    {
        std::error_code gone;  // a process may end while it is looked at
        for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", gone))
        {
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("Uid:", 0) == 0)
                {
                    count += std::stoul(line.substr(4)) == uid ? 1 : 0;
                    break;
                }
        }
    }
    return count;
}

// A user who may run only a few threads: the game plays on whichever of its threads cannot start,
// the media library's timer among them. The user's other processes count against the limit too,
// so the game is given a number of threads of its own: with two, the media library's first
// thread starts and its timer does not. Root is above the limit: the game runs as "nobody".
TEST_F(GameTest, PlaysWhenItsUserMayRunOnlyAFewThreads)
{
    const struct passwd* user = getuid() == 0 ? getpwnam("nobody") : nullptr;
    if (user == nullptr)
        GTEST_SKIP() << "a thread limit binds only a user other than root, and only root can start "
                        "the game as the user \"nobody\"";
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    const std::string home = myFolder + "/home";
    std::filesystem::create_directories(home);
    std::ofstream(home + "/.asoundrc") << "pcm.!default { type null }\n";
    const std::string script =
        Script("play.txt", std::string(theMenuReady) + theNewGame + "expect-no-log ERROR:\nquit\n");
    ASSERT_EQ(chown(myFolder.c_str(), uid, gid), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(myFolder))
        ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    for (const rlim_t threads : {2, 4})
    {
        SCOPED_TRACE(threads);
        std::filesystem::remove_all(myFolder + "/data");
        const rlim_t limit = threads + TasksOf(uid);
        const pid_t game = Start({"--test-input", script}, BQ_CONTENT, [&] {
            setenv("HOME", home.c_str(), 1);
            const struct rlimit few = {limit, limit};
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 ||
                setrlimit(RLIMIT_NPROC, &few) != 0 || setuid(uid) != 0)
                _exit(126);
        });
        EXPECT_EQ(Wait(game), 0) << Stderr();
        if (threads == 2)
        {
            EXPECT_EQ(Count("WARNING: The media library could not start its sound and timer: "
                            "running without them."),
                      1);
        }
        const std::vector<std::string> lines = Log();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "LOG: RenaiLogger deinitialized.");
    }
}

TEST_F(GameTest, InputScriptWaitsExpectsTakesAScreenshotAndQuits)
{
    const std::string script = Script("menu.txt",
                                      "wait log 1500 Showing screen: layouts/entry.layout\n"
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
        {"wait log 1500 Showing screen: layouts/entry.layout\nexpect-screen File\n",
         "line 2: the screen is 'MainMenu', not 'File'"},
        {"wait idle 300\n# missing\nclick noSuchButton\nquit\n",
         "line 3: no window 'noSuchButton'"},
        {"wait log 5 Never written\n",
         "line 1: waited 5 ticks for a log line with 'Never written'"},
        // A failed wait says what it saw last.
        {"wait log 1500 Showing screen: layouts/entry.layout\nwait shake 5\n"
         "wait window 5 mainWindow/noSuchButton\n",
         "line 3: waited 5 ticks for the window 'mainWindow/noSuchButton'; saw no such window on "
         "the screen 'MainMenu'; the last log line: '"},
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
        // A hang, not a slow machine: the clean-up takes a second or two when idle.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
        EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");
        // The files it reads at start and the slots the menu looks at are named once each.
        for (const std::string& path : files)
            EXPECT_EQ(Count("WARNING: " + path + " is not a regular file; it cannot be used."), 1)
                << path;
    }
    myFolder = base;
}

// A damaged extras file is kept under a name no earlier copy has, and the log says where; the game
// reaches its title each time.
TEST_F(GameTest, ADamagedExtrasFileIsKeptAsideAndTheLogSaysWhere)
{
    const std::string omake = myFolder + "/data/BrenmoorQuennary/omake.sav";
    std::filesystem::create_directories(myFolder + "/data/BrenmoorQuennary");
    const std::string script =
        Script("title.txt", std::string(theMenuReady) + "expect-screen MainMenu\nquit\n");
    for (const char* kept : {".bad", ".bad2"})
    {
        SCOPED_TRACE(kept);
        const std::string damaged = std::string("not a stream at all, ") + kept;
        std::ofstream(omake, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_EQ(RunGame({"--test-input", script}, 120), 0) << Stderr();
        EXPECT_EQ(Count("WARNING: " + omake + ": could be read only in part; kept as " + omake +
                        kept + "."),
                  1);
        EXPECT_EQ(ReadText(omake + kept), damaged);
    }
    EXPECT_EQ(ReadText(omake + ".bad"), "not a stream at all, .bad");
}

// Whatever stands at the toolkit's log's name gives way without being followed, and a folder
// with something in it is left as it is while the game plays without that log: nothing outside
// the game's folders is written or made, and the game reaches its title and ends cleanly.
TEST_F(GameTest, WhateverStandsAtTheToolkitsLogGivesWayOrIsDoneWithout)
{
    const std::string base = myFolder;
    const std::string outside = base + "/outside.txt";
    const std::string nowhere = base + "/nowhere.txt";
    struct Case
    {
        const char* what;
        std::function<void(const std::string&)> arrange;
        bool givesWay;
    };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [&](const std::string& at) { std::filesystem::create_symlink(outside, at); }, true},
        {"a link to nowhere",
         [&](const std::string& at) { std::filesystem::create_symlink(nowhere, at); }, true},
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, true},
        {"an empty folder", [](const std::string& at) { std::filesystem::create_directory(at); },
         true},
        {"a folder with something in it",
         [](const std::string& at) { std::filesystem::create_directories(at + "/inside"); }, false},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        myFolder = base + "/case" + std::to_string(++number);
        const std::string data = myFolder + "/data/BrenmoorQuennary";
        const std::string toolkitLog = data + "/CEGUI.log";
        std::filesystem::create_directories(data);
        std::ofstream(outside) << "not the game's";
        std::filesystem::remove(nowhere);
        c.arrange(toolkitLog);
        const std::string script =
            Script("title.txt", std::string(theMenuReady) + "expect-screen MainMenu\nquit\n");
        EXPECT_EQ(RunGame({"--test-input", script}, 120), 0) << Stderr();
        EXPECT_EQ(Log().back(), "LOG: RenaiLogger deinitialized.");
        EXPECT_EQ(ReadText(outside), "not the game's");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nowhere)));
        const std::string missing = "WARNING: Could not make the toolkit's log " + toolkitLog +
                                    " (Is a directory); the game runs without it.";
        if (c.givesWay)
        {
            // Read only once it is a file: a FIFO would block the read.
            const bool file =
                std::filesystem::is_regular_file(std::filesystem::symlink_status(toolkitLog));
            EXPECT_TRUE(file);
            EXPECT_NE((file ? ReadText(toolkitLog) : std::string())
                          .find("WindowFactory for 'TavoniActivityToken' windows"),
                      std::string::npos);
            EXPECT_EQ(Count(missing), 0);
        }
        else
        {
            EXPECT_TRUE(std::filesystem::is_directory(toolkitLog + "/inside"));
            EXPECT_EQ(Count(missing), 1);
        }
    }
    myFolder = base;
}
