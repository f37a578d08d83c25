/*
 * Runs the settings calls against a real settings.conf in a scratch folder and checks the file's
 * exact text, the values read back and the warnings given. The fixture sends warnings into one
 * shared list that the tests count and compare. SettingsCleanup followed by another init plays a
 * restart, so values read after it come from disk. Broken files, links and blocked paths are put
 * in place by the tests themselves, mostly before the init that has to cope with them.
 */
#include "Settings/settings.h"
#include "Utilities/regularfile.h"
#include "../Main/scratchfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// At namespace scope because the handler is handed only the message and has no way to reach the
// fixture. SetUp empties it, so counts start at zero in each test.
std::vector<std::string> theWarnings;

void RecordWarning(const char* message)
{
    theWarnings.push_back(message);
}

class SettingsTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        theWarnings.clear();
        SettingsSetWarningHandler(RecordWarning);
    }

    void TearDown() override
    {
        // The loaded settings outlive a single test within the process, so they are dropped here;
        // RefusedReadsAndWrites relies on starting with nothing loaded. This comes before the base
        // TearDown, while the fixture's folders are still set up.
        SettingsCleanup();
        SettingsSetWarningHandler(nullptr);
        ScratchFolderTest::TearDown();
    }

    std::string FilePath() const { return ConfigFolder() + "/settings.conf"; }

    void WriteSettingsFile(const std::string& content)
    {
        // Tests call this before the init, when the folder may not exist yet, and opening a stream
        // does not create parent folders.
        std::filesystem::create_directories(ConfigFolder());
        std::ofstream(FilePath(), std::ios::binary) << content;
    }

    static int Init() { return SettingsInit("Tavoni Studios", "Brenmoor", "Quennary"); }

    // Success is reported through result, since an empty return value could also be a stored empty
    // string.
    static std::string GetString(const char* key, int* result)
    {
        char buffer[SETTINGS_STRING_SIZE];
        // The filler makes a missing terminator show up as trailing 'z' characters instead of
        // passing by luck on a zeroed buffer.
        std::fill(std::begin(buffer), std::end(buffer), 'z');
        *result = SettingsGetString(nullptr, key, buffer);
        return *result == 0 ? std::string(buffer) : std::string();
    }
};

TEST_F(SettingsTest, ValuesSurviveARestartInTheDocumentedFormat)
{
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 800), 0);
    // Numbers are unsigned in the calls but signed in the file: -5 goes in as 4294967291 and is
    // written as -5, and 0xFFFFFFFF below is written as -1. The casts after the restart check the
    // way back.
    EXPECT_EQ(SettingsSetU32(nullptr, "Negative", static_cast<std::uint32_t>(-5)), 0);
    EXPECT_EQ(SettingsSetU32(nullptr, "Largest", 0xFFFFFFFFu), 0);
    EXPECT_EQ(SettingsSetString(nullptr, "Name", "say \"hi\" \\o/ #not a comment"), 0);
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 640), 0);  // replaced in place
    SettingsCleanup();

    // Lines stand in the order in which the keys were first set, so ScreenWidth stays on top
    // although its last change came after Name. In text, quotes and backslashes get a backslash in
    // front, and a # inside the quotes starts no comment.
    EXPECT_EQ(ReadFile(FilePath()),
              "ScreenWidth = 640\n"
              "Negative = -5\n"
              "Largest = -1\n"
              "Name = \"say \\\"hi\\\" \\\\o/ #not a comment\"\n");
    EXPECT_FALSE(std::filesystem::exists(FilePath() + ".tmp"));
    EXPECT_EQ(std::filesystem::status(ConfigFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    ASSERT_EQ(Init(), 0);
    std::uint32_t number = 0;
    EXPECT_EQ(SettingsGetU32(nullptr, "ScreenWidth", &number), 0);
    EXPECT_EQ(number, 640u);
    EXPECT_EQ(SettingsGetU32(nullptr, "Negative", &number), 0);
    EXPECT_EQ(static_cast<std::int32_t>(number), -5);
    EXPECT_EQ(SettingsGetU32(nullptr, "Largest", &number), 0);
    EXPECT_EQ(number, 0xFFFFFFFFu);
    int result = -1;
    EXPECT_EQ(GetString("Name", &result), "say \"hi\" \\o/ #not a comment");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(theWarnings.empty());
}

TEST_F(SettingsTest, RefusedReadsAndWrites)
{
    std::uint32_t number = 0;
    EXPECT_EQ(SettingsGetU32(nullptr, "ScreenWidth", &number), -1) << "before SettingsInit";
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 1), -1) << "before SettingsInit";
    // The init is refused as well when the first or the last name is null.
    EXPECT_EQ(SettingsInit(nullptr, "Brenmoor", "Quennary"), -1);
    EXPECT_EQ(SettingsInit("Tavoni Studios", "Brenmoor", nullptr), -1);
    ASSERT_EQ(Init(), 0);

    ASSERT_EQ(SettingsSetU32(nullptr, "Number", 7), 0);
    ASSERT_EQ(SettingsSetString(nullptr, "Text", "seven"), 0);
    // 255 characters and the terminator fill the 256 byte buffer exactly. The 300 characters below
    // are accepted when set and refused only when read, because the limit belongs to the reader's
    // buffer.
    ASSERT_EQ(SettingsSetString(nullptr, "Longest", std::string(255, 'a').c_str()), 0);
    ASSERT_EQ(SettingsSetString(nullptr, "TooLong", std::string(300, 'a').c_str()), 0);

    int result = 0;
    EXPECT_EQ(SettingsGetU32(nullptr, "Absent", &number), -1);
    EXPECT_EQ(SettingsGetU32(nullptr, "Text", &number), -1) << "text is not a number";
    GetString("Number", &result);
    EXPECT_EQ(result, -1) << "a number is not text";
    GetString("Absent", &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(GetString("Longest", &result), std::string(255, 'a'));
    EXPECT_EQ(result, 0);
    GetString("TooLong", &result);
    EXPECT_EQ(result, -1) << "300 characters do not fit 256 bytes";

    // Names and text that would break the file's lines are refused and not stored.
    for (const char* key : {"", "Two words", "A=B", "Line\nBreak", "Quote\""})
        EXPECT_EQ(SettingsSetU32(nullptr, key, 1), -1) << key;
    EXPECT_EQ(SettingsSetU32(nullptr, nullptr, 1), -1);
    EXPECT_EQ(SettingsSetString(nullptr, "Text", "two\nlines"), -1);
    EXPECT_EQ(SettingsSetString(nullptr, "Text", nullptr), -1);
    // The refused calls above must leave the earlier value of the same key untouched.
    EXPECT_EQ(GetString("Text", &result), "seven");
}

TEST_F(SettingsTest, MalformedLinesAreKeptIgnoredAndReportedOnce)
{
    const std::string kept =
        "# written by hand\n"
        "\n"
        "ScreenWidth = 800\n"
        "garbage without equals\n"
        "Volume = 12abc\n"
        "Huge = 99999999999\n"
        "Open = \"no end\n"
        "Bad key = 1\n"
        "ScreenWidth = 640\n"
        "Title = \"ok\"\n";
    WriteSettingsFile(kept);
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(theWarnings.size(), 1u);
    EXPECT_NE(theWarnings[0].find("6 line(s)"), std::string::npos) << theWarnings[0];
    // The single warning gives the total and points to the first bad line.
    EXPECT_NE(theWarnings[0].find("line 4"), std::string::npos) << theWarnings[0];

    std::uint32_t number = 0;
    EXPECT_EQ(SettingsGetU32(nullptr, "ScreenWidth", &number), 0);
    EXPECT_EQ(number, 800u) << "the first of a repeated key counts";
    for (const char* key : {"Volume", "Huge", "Open"})
        EXPECT_EQ(SettingsGetU32(nullptr, key, &number), -1) << key;

    ASSERT_EQ(SettingsSetU32(nullptr, "ScreenHeight", 600), 0);
    // A write puts back the lines it could not understand byte for byte, in their places, and adds
    // the new key at the end.
    EXPECT_EQ(ReadFile(FilePath()), kept + "ScreenHeight = 600\n");
}

TEST_F(SettingsTest, FailedWriteKeepsThePreviousFile)
{
    WriteSettingsFile("ScreenWidth = 800\n");
    ASSERT_EQ(Init(), 0);
    // The temporary file cannot be created when a folder with a file in it stands in its place.
    std::filesystem::create_directories(FilePath() + ".tmp/inside");
    // The call reports the failed write, yet the new value is already held in memory, as the read
    // below shows.
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 640), -1);
    EXPECT_EQ(ReadFile(FilePath()), "ScreenWidth = 800\n");
    ASSERT_EQ(theWarnings.size(), 1u);

    std::uint32_t number = 0;
    EXPECT_EQ(SettingsGetU32(nullptr, "ScreenWidth", &number), 0);
    EXPECT_EQ(number, 640u) << "the value still holds for this run";

    // Said once while the writes keep failing, and again once after one succeeded.
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenHeight", 480), -1);
    EXPECT_EQ(SettingsSetString(nullptr, "PlayerName", "Quinn"), -1);
    EXPECT_EQ(theWarnings.size(), 1u);
    std::filesystem::remove_all(FilePath() + ".tmp");
    // Memory already holds 640, but the file does not, so this call must try the write again and
    // not pass it over as unchanged. Its success is also what lets the next failure warn a second
    // time.
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 640), 0);
    std::filesystem::create_directories(FilePath() + ".tmp/inside");
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 800), -1);
    ASSERT_EQ(theWarnings.size(), 2u);
    EXPECT_EQ(theWarnings[1], theWarnings[0]);
    EXPECT_EQ(theWarnings[1], "Could not write " + FilePath() + ": Is a directory.");
}

// A link left at the temporary file's name is not written through: the file elsewhere stays as
// it was and the settings are written in their own place.
TEST_F(SettingsTest, ALinkAtTheTemporaryNameIsNotFollowed)
{
    WriteSettingsFile("ScreenWidth = 800\n");
    const std::string elsewhere = ConfigFolder() + "/../elsewhere";
    std::ofstream(elsewhere) << "kept";
    std::filesystem::create_symlink(elsewhere, FilePath() + ".tmp");
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 640), 0);
    EXPECT_EQ(ReadFile(elsewhere), "kept");
    // symlink_status looks at the entry itself, so this fails if the planted link had ended up
    // under the settings file's name.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(FilePath())));
    EXPECT_EQ(ReadFile(FilePath()), "ScreenWidth = 640\n");
}

// A value set again unchanged is not written (each write replaces the file by a new one, synced
// to disk): a window that sets its settings on every show must not write the file each time.
TEST_F(SettingsTest, AnUnchangedValueIsNotWrittenAgain)
{
    WriteSettingsFile("# kept\nTextBoxScrollSpeed = 3\nPlayerName = \"Quinn\"\n");
    ASSERT_EQ(Init(), 0);
    // The inode number tells whether a write took place: the new file is created while the old one
    // still exists, so the two cannot share a number.
    const auto fileId = [this] {
        struct stat info = {};
        EXPECT_EQ(stat(FilePath().c_str(), &info), 0);
        return info.st_ino;
    };
    const ino_t read = fileId();
    EXPECT_EQ(SettingsSetU32(nullptr, "TextBoxScrollSpeed", 3), 0);
    EXPECT_EQ(SettingsSetString(nullptr, "PlayerName", "Quinn"), 0);
    EXPECT_EQ(fileId(), read) << "the values read from the file";

    // The steps run in order and build on each other: "again" means equal to what the step before
    // left behind. Changing a key from text to a number counts as a change.
    const struct
    {
        const char* what;
        bool written;
        int (*set)();
    } steps[] = {
        {"a new key", true, [] { return SettingsSetU32(nullptr, "TextBoxScrollAuto", 0); }},
        {"the new key again", false,
         [] { return SettingsSetU32(nullptr, "TextBoxScrollAuto", 0); }},
        {"another number", true, [] { return SettingsSetU32(nullptr, "TextBoxScrollSpeed", 1); }},
        {"a number for text", true, [] { return SettingsSetU32(nullptr, "PlayerName", 7); }},
        {"that number again", false, [] { return SettingsSetU32(nullptr, "PlayerName", 7); }},
    };
    for (const auto& step : steps)
    {
        const ino_t before = fileId();
        EXPECT_EQ(step.set(), 0) << step.what;
        EXPECT_EQ(fileId() != before, step.written) << step.what;
    }
    // Changed keys keep their lines, PlayerName loses its quotes now that it holds a number, and
    // the new key comes last.
    EXPECT_EQ(ReadFile(FilePath()),
              "# kept\nTextBoxScrollSpeed = 1\nPlayerName = 7\nTextBoxScrollAuto = 0\n");
}

// Something that is not a file under the file's name: nothing read, nothing written over it,
// one warning naming it, and at each load's first refused write one naming it with the reason.
void ExpectNotAFileIsLeftAlone(const std::string& path, bool fifo)
{
    // This second handler feeds the same list, so the order of the two kinds of warning can be
    // checked too.
    RegularFileSetWarningHandler(RecordWarning);
    alarm(20);  // a blocking open would otherwise hang the test for good
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (fifo)
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else
        std::filesystem::create_directory(path);
    // Two loads give three warnings: the notice about the path comes once for both, the refused
    // write once per load. The first read fails in the second round as well, since the value kept
    // in memory ends with SettingsCleanup.
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_EQ(SettingsInit("Tavoni Studios", "Brenmoor", "Quennary"), 0);
        std::uint32_t number = 0;
        EXPECT_EQ(SettingsGetU32(nullptr, "ScreenWidth", &number), -1);
        EXPECT_EQ(SettingsSetU32(nullptr, "ScreenWidth", 800), -1);
        EXPECT_EQ(SettingsGetU32(nullptr, "ScreenWidth", &number), 0);
        EXPECT_EQ(number, 800u) << "kept for this run";
        SettingsCleanup();
    }
    EXPECT_EQ(std::filesystem::is_fifo(path), fifo);
    EXPECT_EQ(std::filesystem::is_directory(path), !fifo);
    ASSERT_EQ(theWarnings.size(), 3u);
    EXPECT_EQ(theWarnings[0], path + " is not a regular file; it cannot be used.");
    EXPECT_EQ(theWarnings[1], "Could not write " + path + ": not a regular file.");
    EXPECT_EQ(theWarnings[2], theWarnings[1]);
    // Cancels the pending alarm, whose signal would otherwise end the whole test process during a
    // later test.
    alarm(0);
    RegularFileSetWarningHandler(nullptr);
}

TEST_F(SettingsTest, FifoInTheFilesPlaceIsLeftAlone)
{
    ExpectNotAFileIsLeftAlone(FilePath(), true);
}

TEST_F(SettingsTest, FolderInTheFilesPlaceIsLeftAlone)
{
    ExpectNotAFileIsLeftAlone(FilePath(), false);
}

// Whatever other than a folder stands at the settings folder's name stays as it is, nothing
// outside is written or made, the game's values hold for the run, and one warning names the
// folder and the reason.
TEST_F(SettingsTest, NoSettingsFolderIsNamedWithTheReasonAndTheRunGoesOn)
{
    namespace fs = std::filesystem;
    const std::string outside = myRoot + "/outside.txt";
    const std::string nowhere = myRoot + "/nowhere";
    const struct
    {
        const char* what;
        // A std::function rather than a plain function pointer, because the two link cases capture
        // local paths.
        std::function<void(const std::string&)> arrange;
        const char* reason;
    } cases[] = {
        {"a file", [](const std::string& at) { std::ofstream(at) << "x"; }, "Not a directory"},
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "Not a directory"},
        {"a link to a file elsewhere",
         [&](const std::string& at) { fs::create_symlink(outside, at); }, "Not a directory"},
        {"a link to nowhere", [&](const std::string& at) { fs::create_symlink(nowhere, at); },
         "No such file or directory"},
    };
    // None of the arrange steps creates parent folders, so the parent has to be there first.
    fs::create_directories(myRoot + "/config");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        theWarnings.clear();
        std::ofstream(outside) << "not the game's";
        c.arrange(ConfigFolder());
        // Taken without following links; otherwise a link to nowhere would look like a missing
        // entry both before and after.
        const fs::file_type before = fs::symlink_status(ConfigFolder()).type();
        // The init succeeds even without a usable folder; only the writes report failure.
        ASSERT_EQ(Init(), 0);
        EXPECT_NE(SettingsSetU32(nullptr, "ScreenWidth", 800), 0);
        std::uint32_t number = 0;
        EXPECT_EQ(SettingsGetU32(nullptr, "ScreenWidth", &number), 0);
        EXPECT_EQ(number, 800u) << "kept for this run";
        SettingsCleanup();
        EXPECT_EQ(fs::symlink_status(ConfigFolder()).type(), before);
        EXPECT_EQ(ReadFile(outside), "not the game's");
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
        // Comparing the whole list also proves that the load and the refused write together warn
        // just once.
        EXPECT_EQ(theWarnings, std::vector<std::string>{"No settings folder: " + ConfigFolder() +
                                                        " cannot be made (" + c.reason +
                                                        "); settings will not be kept."});
        // Removes the link itself and not its target, which frees the name for the next case.
        fs::remove(ConfigFolder());
    }
}

}  // namespace
