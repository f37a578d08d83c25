/*
 * Checks how the configuration fills, caches and stores settings, and what it logs when the store
 * refuses. Each test runs the configuration in a child process through EXPECT_EXIT, so its
 * singletons start fresh and their shutdown can be observed too. Files are seeded before the child
 * starts; inside it CHILD_CHECK counts failures and FinishChild turns them into the exit code.
 * Where the outcome on disk matters, the parent reads the settings file and the log after the
 * child has ended.
 */
#include "Main/config.h"
#include "Main/logger.h"
#include "Settings/settings.h"
#include "scratchfolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks made inside a child process: reported on standard error and through the exit code.
int theChildFailures = 0;
// Used in place of the EXPECT macros, whose failures would stay in the child and never reach the
// parent's result. It carries on after a failure, so one run can report several. The do/while
// makes it a single statement, usable under an if without braces.
#define CHILD_CHECK(cond)                                            \
    do                                                               \
    {                                                                \
        if (!(cond))                                                 \
        {                                                            \
            std::fprintf(stderr, "child check failed: %s\n", #cond); \
            ++theChildFailures;                                      \
        }                                                            \
    } while (0)

// Must end every child block, since EXPECT_EXIT fails if the block simply returns. The singletons
// are torn down first so that their closing log lines are written. The exit code is 1 for any
// number of failures, because a status keeps only eight bits and 256 failures would read as 0.
[[noreturn]] void FinishChild()
{
    DestructionManager::GetSingleton()->destroy_objects();
    DestructionManager::DestroySingleton();
    std::exit(theChildFailures == 0 ? 0 : 1);
}

// The 14 defaults exactly as they are written to an empty store. Tests compare the file as a
// whole, so order, spacing and the 0 or 1 for booleans all count.
const char* const theDefaultFile =
    "ScreenWidth = 1024\n"
    "ScreenHeight = 768\n"
    "ScreenDepth = 32\n"
    "FullScreen = 0\n"
    "AudioMasterVolume = 255\n"
    "AudioBgMusicVolume = 128\n"
    "AudioBgMusicMuted = 0\n"
    "AudioSoundFXVolume = 128\n"
    "AudioSoundFXMuted = 0\n"
    "AudioVoiceVolume = 128\n"
    "AudioVoiceMuted = 0\n"
    "MuteOnLostFocus = 1\n"
    "TextBoxScrollSpeed = 1\n"
    "TextBoxScrollAuto = 0\n";

class ConfigTest : public ScratchFolderTest
{
protected:
    std::string SettingsFile() const { return ConfigFolder() + "/settings.conf"; }

    void SeedSettings(const std::string& content)
    {
        // An output stream does not create missing folders, so this comes first. The temporary
        // stream on the next line closes at the end of its statement, so the content is on disk
        // before a child starts.
        std::filesystem::create_directories(ConfigFolder());
        std::ofstream(SettingsFile()) << content;
    }

    // Matches whole lines, so the text passed in must include the level prefix and the final full
    // stop.
    size_t CountLogLines(const std::string& line) const
    {
        const std::vector<std::string> lines = LogLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(ConfigTest, EmptyStoreGetsAllDefaultsInOrder)
{
    EXPECT_EXIT(
        {
            RenaiConfig* config = RenaiConfig::GetSingleton();
            CHILD_CHECK(config->GetInt("ScreenWidth") == 1024);
            CHILD_CHECK(config->GetBool("MuteOnLostFocus"));
            CHILD_CHECK(!config->GetBool("FullScreen"));
            CHILD_CHECK(!config->DoesIntExist("ForceOpenglVersion"));
            CHILD_CHECK(!config->DoesBoolExist("KioskMode"));
            FinishChild();
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_EQ(ReadFile(SettingsFile()), theDefaultFile);
    const std::vector<std::string> lines = LogLines();
    // This is the entire log, so a start on an empty store must give no warning. The logger comes
    // up first and goes down last, which lets the configuration log its own end.
    const std::vector<std::string> expected = {
        "LOG: RenaiLogger initialized.",
        "LOG: RenaiConfig initialized.",
        "LOG: RenaiConfig deinitialized.",
        "LOG: RenaiLogger deinitialized.",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ConfigTest, PresentKeysKeepTheirValues)
{
    SeedSettings("AudioMasterVolume = 40\nKioskMode = 1\nForceOpenglVersion = 261\n");
    EXPECT_EXIT(
        {
            RenaiConfig* config = RenaiConfig::GetSingleton();
            CHILD_CHECK(config->GetInt("AudioMasterVolume") == 40);
            CHILD_CHECK(config->DoesBoolExist("KioskMode") && config->GetBool("KioskMode"));
            CHILD_CHECK(config->DoesIntExist("ForceOpenglVersion") &&
                        config->GetInt("ForceOpenglVersion") == 261);
            FinishChild();
        },
        ::testing::ExitedWithCode(0), "");

    // The seeded lines stay where they were; the 13 other defaults follow in order.
    std::string expected = "AudioMasterVolume = 40\nKioskMode = 1\nForceOpenglVersion = 261\n";
    std::string defaults = theDefaultFile;
    // The newline is erased with the entry, or a blank line would remain. If the entry were
    // renamed in the default text, find would return npos and erase would throw.
    defaults.erase(defaults.find("AudioMasterVolume = 255\n"),
                   std::string("AudioMasterVolume = 255\n").size());
    EXPECT_EQ(ReadFile(SettingsFile()), expected + defaults);
}

TEST_F(ConfigTest, CachesOutliveChangesToTheStore)
{
    // The setters fill both the cache and the store. The direct SettingsSet calls then change only
    // the store, so a getter that read it again would return 640, false and "Someone" instead of
    // the values set first.
    EXPECT_EXIT(
        {
            RenaiConfig* config = RenaiConfig::GetSingleton();
            config->SetInt("ScreenWidth", 800);
            config->SetBool("FullScreen", true);
            config->SetString("PlayerName", "Quinn");

            // Written to the store at once; booleans as numbers.
            std::uint32_t stored = 0;
            CHILD_CHECK(SettingsGetU32(nullptr, "FullScreen", &stored) == 0 && stored == 1);
            CHILD_CHECK(config->DoesBoolExist("FullScreen") && config->DoesIntExist("FullScreen"));
            CHILD_CHECK(config->DoesStringExist("PlayerName") &&
                        !config->DoesIntExist("PlayerName"));

            // Changed behind the configuration's back: the cached values stay.
            SettingsSetU32(nullptr, "ScreenWidth", 640);
            SettingsSetU32(nullptr, "FullScreen", 0);
            SettingsSetString(nullptr, "PlayerName", "Someone");
            CHILD_CHECK(config->GetInt("ScreenWidth") == 800);
            CHILD_CHECK(config->GetBool("FullScreen"));
            CHILD_CHECK(config->GetString("PlayerName") == "Quinn");
            FinishChild();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ConfigTest, AbsentOrRefusedValuesAreLoggedAndCached)
{
    // A refused value is still cached: Memo reads back in full although DoesStringExist, which
    // reflects the store, says it is not there.
    EXPECT_EXIT(
        {
            RenaiConfig* config = RenaiConfig::GetSingleton();
            CHILD_CHECK(config->GetInt("Missing") == 0);
            CHILD_CHECK(config->GetInt("Missing") == 0);  // cached: no second warning
            CHILD_CHECK(!config->GetBool("MissingBool"));
            CHILD_CHECK(config->GetString("MissingText").empty());
            CHILD_CHECK(config->GetString("ScreenWidth").empty());  // a number is not text
            config->SetString("Memo", "two\nlines");
            CHILD_CHECK(config->GetString("Memo") == "two\nlines");
            CHILD_CHECK(!config->DoesStringExist("Memo"));
            FinishChild();
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_EQ(CountLogLines("WARNING: Could not find variable."), 1u);
    // Four different reads fail above, giving one warning of the first kind and three of this one;
    // the repeated read of Missing adds none.
    EXPECT_EQ(CountLogLines("WARNING: Could not get variable."), 3u);
    EXPECT_EQ(CountLogLines("WARNING: Could not set variable."), 1u);
}

// A settings file that cannot be written refuses every store for one cause: said once, and again
// once stores were accepted in between.
TEST_F(ConfigTest, AnUnwritableSettingsFileIsSaidOnce)
{
    // With every default already present, start-up has nothing to add, so the refused stores
    // counted below come from the child's own calls.
    SeedSettings(theDefaultFile);
    // A folder with a file in it where the temporary file goes.
    const std::string blocker = SettingsFile() + ".tmp";
    // The inner folder keeps the blocker from being removed as an empty folder would be.
    std::filesystem::create_directories(blocker + "/inside");
    EXPECT_EXIT(
        {
            RenaiConfig* config = RenaiConfig::GetSingleton();
            config->SetInt("ScreenWidth", 800);
            config->SetBool("FullScreen", true);
            config->SetString("PlayerName", "Quinn");
            std::filesystem::remove_all(blocker);
            config->SetInt("ScreenWidth", 640);
            std::filesystem::create_directories(blocker + "/inside");
            config->SetInt("ScreenWidth", 800);
            config->SetInt("ScreenHeight", 600);
            CHILD_CHECK(config->GetInt("ScreenWidth") == 800);
            FinishChild();
        },
        ::testing::ExitedWithCode(0), "");

    // Three stores are refused, 640 is accepted while the blocker is away, then two more are
    // refused: five refusals in two runs, so two warnings. The cache still holds the refused 800.
    EXPECT_EQ(CountLogLines("WARNING: Could not set variable."), 2u);
    EXPECT_EQ(CountLogLines("WARNING: Could not write " + SettingsFile() + ": Is a directory."),
              2u);
}

// A settings file that is not a file is left as it is, and the log names it once with the
// reason its values are not kept.
TEST_F(ConfigTest, ASettingsFileThatIsNoFileIsNamedWithTheReason)
{
    for (bool fifo : {true, false})
    {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        // Clears the FIFO left by the first pass; the folder pass needs the same path free.
        std::filesystem::remove_all(ConfigFolder());
        std::filesystem::create_directories(ConfigFolder());
        if (fifo)
            ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0);
        else
            std::filesystem::create_directory(SettingsFile());
        // Without this, the first pass's warning could be counted again in the second.
        std::filesystem::remove(AppDataFolder() + "/log.txt");
        // No settings are seeded, so the start-up defaults and the SetInt are refused for the same
        // cause and must share one warning.
        EXPECT_EXIT(
            {
                alarm(20);  // an open that blocks ends the child
                RenaiConfig* config = RenaiConfig::GetSingleton();
                config->SetInt("ScreenWidth", 800);
                CHILD_CHECK(config->GetInt("ScreenWidth") == 800);
                FinishChild();
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(
            CountLogLines("WARNING: Could not write " + SettingsFile() + ": not a regular file."),
            1u);
        // Together these two show that the entry kept its kind and was not replaced by a regular
        // file. They look only at the file's status, so the FIFO is not opened and cannot block
        // the parent.
        EXPECT_EQ(std::filesystem::is_fifo(SettingsFile()), fifo);
        EXPECT_EQ(std::filesystem::is_directory(SettingsFile()), !fifo);
    }
}

TEST_F(ConfigTest, MalformedSettingsFileIsReportedAndKept)
{
    SeedSettings("ScreenWidth = wide\n");
    EXPECT_EXIT(
        {
            CHILD_CHECK(RenaiConfig::GetSingleton()->GetInt("ScreenWidth") == 1024);
            FinishChild();
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> lines = LogLines();
    // Stops the test here if the log is too short, since lines[1] is read next.
    ASSERT_GE(lines.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[1].rfind("WARNING: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("1 line(s)"), std::string::npos) << lines[1];
    // Only the beginning is compared, because defaults for other keys may follow the malformed
    // line.
    EXPECT_EQ(ReadFile(SettingsFile()).rfind("ScreenWidth = wide\n", 0), 0u);
}

}  // namespace
