// The game killed at any moment keeps what the player had: each next start offers Continue, which
// loads the save written last. One profile goes through a kill during a period, during a save over
// the same slot and during the restart at a new display size; each run after a kill begins with
// that check.
#include "gametest.h"

#include <poll.h>
#include <sys/inotify.h>

#include <csignal>
#include <functional>

namespace {

class GameCrashTest : public GameTest
{
protected:
    std::string Data() const { return myFolder + "/data/BrenmoorQuennary"; }

    bool Logged(const std::string& text) const
    {
        return ReadText(LogPath()).find(text) != std::string::npos;
    }

    // Starts the game on the script and kills it once the condition holds, looking whenever
    // something changes in the data folder and every few milliseconds.
    void KillWhen(const std::string& name, const std::string& script,
                  const std::function<bool()>& condition)
    {
        std::filesystem::create_directories(Data());
        std::filesystem::remove(LogPath());
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        inotify_add_watch(watch, Data().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO);
        const pid_t pid = Start({"--test-input", Script(name, script)});
        bool met = false;
        int status = 0;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!met && !ended && std::chrono::steady_clock::now() < deadline)
        {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 2) > 0)
            {
                char events[4096];
                while (read(watch, events, sizeof events) > 0)
                {}
            }
            met = condition();
            ended = !met && waitpid(pid, &status, WNOHANG) == pid;
        }
        close(watch);
        if (!ended)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(met) << name << ": the game ended or stalled before the moment to kill it\n"
                         << Stderr() << ReadText(LogPath());
    }
};

// The menu offers Continue, which loads the save and shows the game.
const char* const theContinue =
    "wait log 1500 Showing screen: layouts/entry.layout\n"
    "wait idle 200\n"
    "focus\n"
    "expect-window mainWindow/continueButton enabled\n"
    "+15 click mainWindow/continueButton\n"
    "wait log 1500 Showing screen: layouts/mainWindow.layout\n"
    "wait idle 600\n"
    "expect-no-log Could not load\n";

TEST_F(GameCrashTest, KilledDuringAPeriodASaveOrTheDisplayRestartNothingIsLost)
{
    // A new game saved to slot 2: the only save.
    const std::string save = NewGameAfterTheOpening() + FileScreen("saveButton") +
                             "key Down\n"
                             "key Tab\n"
                             "text Before the crash\n"
                             "key Return\n"
                             "wait log 100 Saved slot 2.\n"
                             "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("save.txt", save)}), 0) << Stderr();
    const std::string slot = Data() + "/2.sav";
    const std::string saved = ReadText(slot);
    ASSERT_FALSE(saved.empty());

    // During a period: the slot stays as it was.
    KillWhen("period.txt", std::string(theContinue) + "+5 click leftPanel/Rest\n",
             [&] { return Logged("Starting Event: "); });
    EXPECT_EQ(ReadText(slot), saved);

    // During a save over the same slot, killed as soon as the new save's file appears.
    KillWhen("saving.txt",
             std::string(theContinue) + FileScreen("saveButton") +
                 "expect-window file/fileselect enabled\n"
                 // From the first slot down to slot 2.
                 "key Down\n"
                 "key Return\n"
                 // Overwriting asks first, with "Yes." lit for the keys: Return takes it.
                 "+60 key Return\n",
             [&] {
                 return std::filesystem::exists(slot + ".tmp") || Logged("Saved slot 2.") ||
                        Logged("Could not save");
             });
    EXPECT_FALSE(Logged("Could not save"));

    // During the restart at a new display size; the settings file stays whole.
    KillWhen("restart.txt",
             std::string(theMenuReady) +
                 "expect-window mainWindow/continueButton enabled\n"
                 "+15 click mainWindow/settingsButton\n"
                 "+40 click settings/display/labelresolution/800x600\n"
                 "+5 click settings/settingsave\n",
             [&] {
                 const std::string log = ReadText(LogPath());
                 const size_t first = log.find("Client initializing.");
                 return first != std::string::npos &&
                        log.find("Client initializing.", first + 1) != std::string::npos;
             });
    EXPECT_NE(ReadText(SettingsPath()).find("ScreenWidth = "), std::string::npos);

    ASSERT_EQ(RunGame({"--test-input",
                       Script("last.txt", std::string(theContinue) + "expect-no-log ERROR\n"
                                                                     "quit\n")}),
              0)
        << Stderr();
}

}  // namespace
