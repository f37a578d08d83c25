// Platform services that need no display: key table, clock, document opener.
#include "Platform/platclock.h"
#include "Platform/platdocument.h"
#include "Platform/platevent.h"
#include "Platform/platlog.h"

#include <CEGUI/InputEvent.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using CEGUI::Key;

// Checks PlatScanCodeFromKey row by row against CEGUI's own key constants, so the table cannot
// drift from the toolkit that receives the codes.
TEST(PlatKeyTable, EveryListedKeyGivesTheToolkitsScanCode)
{
    struct Case
    {
        SDL_Scancode key;
        Key::Scan expected;
    };
    // Two SDL keys, BACKSLASH and NONUSHASH, share one result, so the mapping cannot be reversed.
    // F8 and F12 are absent on purpose of the test below, which expects the fallback code for
    // them.
    const Case cases[] = {
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_B, Key::B},
        {SDL_SCANCODE_C, Key::C},
        {SDL_SCANCODE_D, Key::D},
        {SDL_SCANCODE_E, Key::E},
        {SDL_SCANCODE_F, Key::F},
        {SDL_SCANCODE_G, Key::G},
        {SDL_SCANCODE_H, Key::H},
        {SDL_SCANCODE_I, Key::I},
        {SDL_SCANCODE_J, Key::J},
        {SDL_SCANCODE_K, Key::K},
        {SDL_SCANCODE_L, Key::L},
        {SDL_SCANCODE_M, Key::M},
        {SDL_SCANCODE_N, Key::N},
        {SDL_SCANCODE_O, Key::O},
        {SDL_SCANCODE_P, Key::P},
        {SDL_SCANCODE_Q, Key::Q},
        {SDL_SCANCODE_R, Key::R},
        {SDL_SCANCODE_S, Key::S},
        {SDL_SCANCODE_T, Key::T},
        {SDL_SCANCODE_U, Key::U},
        {SDL_SCANCODE_V, Key::V},
        {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_X, Key::X},
        {SDL_SCANCODE_Y, Key::Y},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_1, Key::One},
        {SDL_SCANCODE_2, Key::Two},
        {SDL_SCANCODE_3, Key::Three},
        {SDL_SCANCODE_4, Key::Four},
        {SDL_SCANCODE_5, Key::Five},
        {SDL_SCANCODE_6, Key::Six},
        {SDL_SCANCODE_7, Key::Seven},
        {SDL_SCANCODE_8, Key::Eight},
        {SDL_SCANCODE_9, Key::Nine},
        {SDL_SCANCODE_0, Key::Zero},
        {SDL_SCANCODE_MINUS, Key::Minus},
        {SDL_SCANCODE_EQUALS, Key::Equals},
        {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
        {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
        {SDL_SCANCODE_BACKSLASH, Key::Backslash},
        {SDL_SCANCODE_NONUSHASH, Key::Backslash},
        {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
        {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
        {SDL_SCANCODE_GRAVE, Key::Grave},
        {SDL_SCANCODE_COMMA, Key::Comma},
        {SDL_SCANCODE_PERIOD, Key::Period},
        {SDL_SCANCODE_SLASH, Key::Slash},
        {SDL_SCANCODE_RETURN, Key::Return},
        {SDL_SCANCODE_TAB, Key::Tab},
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_KP_0, Key::Numpad0},
        {SDL_SCANCODE_KP_1, Key::Numpad1},
        {SDL_SCANCODE_KP_2, Key::Numpad2},
        {SDL_SCANCODE_KP_3, Key::Numpad3},
        {SDL_SCANCODE_KP_4, Key::Numpad4},
        {SDL_SCANCODE_KP_5, Key::Numpad5},
        {SDL_SCANCODE_KP_6, Key::Numpad6},
        {SDL_SCANCODE_KP_7, Key::Numpad7},
        {SDL_SCANCODE_KP_8, Key::Numpad8},
        {SDL_SCANCODE_KP_9, Key::Numpad9},
        {SDL_SCANCODE_KP_MULTIPLY, Key::Multiply},
        {SDL_SCANCODE_KP_PLUS, Key::Add},
        {SDL_SCANCODE_KP_MINUS, Key::Subtract},
        {SDL_SCANCODE_KP_DIVIDE, Key::Divide},
        {SDL_SCANCODE_KP_EQUALS, Key::NumpadEquals},
        {SDL_SCANCODE_KP_ENTER, Key::NumpadEnter},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F2, Key::F2},
        {SDL_SCANCODE_F3, Key::F3},
        {SDL_SCANCODE_F4, Key::F4},
        {SDL_SCANCODE_F5, Key::F5},
        {SDL_SCANCODE_F6, Key::F6},
        {SDL_SCANCODE_F7, Key::F7},
        {SDL_SCANCODE_F9, Key::F9},
        {SDL_SCANCODE_F10, Key::F10},
        {SDL_SCANCODE_F11, Key::F11},
        {SDL_SCANCODE_PAGEUP, Key::PageUp},
        {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
        {SDL_SCANCODE_END, Key::End},
        {SDL_SCANCODE_UP, Key::ArrowUp},
        {SDL_SCANCODE_LEFT, Key::ArrowLeft},
        {SDL_SCANCODE_RIGHT, Key::ArrowRight},
        {SDL_SCANCODE_DOWN, Key::ArrowDown},
    };
    // The checks are not fatal, so one run reports every wrong row, each with its SDL number.
    for (const Case& c : cases)
        EXPECT_EQ(PlatScanCodeFromKey(c.key), c.expected) << "scan code " << c.key;

    // The codes the screens rely on by number.
    EXPECT_EQ(PlatScanCodeFromKey(SDL_SCANCODE_KP_ENTER), 156);
    EXPECT_EQ(PlatScanCodeFromKey(SDL_SCANCODE_ESCAPE), 1);
    EXPECT_EQ(PlatScanCodeFromKey(SDL_SCANCODE_RETURN), 28);
}

TEST(PlatKeyTable, UnlistedKeysAndOutOfRangeCodesGive58)
{
    // Plain ints, because the last entries are no SDL keys: -1 lies before the range,
    // SDL_NUM_SCANCODES is the first value past its end and 100000 is far outside. A lookup
    // without a range check would read outside its table for these.
    const int unlisted[] = {
        SDL_SCANCODE_F8,
        SDL_SCANCODE_F12,
        SDL_SCANCODE_F13,
        SDL_SCANCODE_HOME,
        SDL_SCANCODE_INSERT,
        SDL_SCANCODE_DELETE,
        SDL_SCANCODE_HELP,
        SDL_SCANCODE_KP_PERIOD,
        SDL_SCANCODE_NUMLOCKCLEAR,
        SDL_SCANCODE_LCTRL,
        SDL_SCANCODE_RSHIFT,
        SDL_SCANCODE_CAPSLOCK,
        SDL_SCANCODE_VOLUMEUP,
        SDL_SCANCODE_VOLUMEDOWN,
        SDL_SCANCODE_MUTE,
        SDL_SCANCODE_UNKNOWN,
        -1,
        SDL_NUM_SCANCODES,
        100000,
    };
    for (int key : unlisted)
        EXPECT_EQ(PlatScanCodeFromKey(key), 58) << key;
}

namespace {

// The time FakeClock reports; the test moves it by assignment.
int64_t theFakeNow = 0;
int64_t FakeClock()
{
    return theFakeNow;
}

}  // namespace

TEST(PlatClock, IsMonotonicAndReplaceable)
{
    const int64_t a = PlatNowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    const int64_t b = PlatNowMs();
    // The sleep lasts at least 15 ms, and rounding both times down to whole milliseconds cannot
    // bring the difference below 15. The loose upper limit would catch a clock that counts in a
    // finer unit.
    EXPECT_GE(b - a, 15);
    EXPECT_LT(b - a, 1000);

    PlatSetClock(&FakeClock);
    theFakeNow = 123456;
    EXPECT_EQ(PlatNowMs(), 123456);
    // The fake time jumps backwards from 123456 to 5, and PlatNowMs has to pass that on: it must
    // not hold on to the highest value seen.
    theFakeNow = 5;
    EXPECT_EQ(PlatNowMs(), 5);

    // Null brings the real clock back. Without this, later tests in the process would run on the
    // frozen fake time.
    PlatSetClock(nullptr);
    EXPECT_GE(PlatNowMs(), b);
}

// Opening documents: a stand-in opener script records the arguments it was given.
class PlatDocumentTest : public testing::Test
{
protected:
    // Builds a private folder with the opener script and makes it the current directory. The
    // process ID in the name keeps test programs running at the same time apart.
    void SetUp() override
    {
        myDir = fs::temp_directory_path() / ("bq-doc-" + std::to_string(getpid()));
        fs::create_directories(myDir / "doc");
        myRecord = myDir / "args.txt";
        myOpener = myDir / "opener.sh";
        // The script writes its arguments to a .part file and then renames it, so args.txt is
        // complete from the moment it exists; RecordedArguments relies on that. The stream is a
        // temporary, so the script is written and closed at the end of this statement, before
        // anything tries to run it.
        std::ofstream(myOpener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                << myRecord.string() << ".part'\nmv '" << myRecord.string()
                                << ".part' '" << myRecord.string() << "'\n";
        // A newly written file is not executable, so the opener could not be started without this.
        fs::permissions(myOpener, fs::perms::owner_all);
        // Remembered before the change below, so that TearDown can go back.
        myOldDir = fs::current_path();
        fs::current_path(myDir);
        PlatSetDocumentOpener(myOpener.c_str());
    }

    void TearDown() override
    {
        PlatSetDocumentOpener(nullptr);
        // Leaves the folder before deleting it, so the process is not left in a directory that no
        // longer exists.
        fs::current_path(myOldDir);
        fs::remove_all(myDir);
    }

    // The opener's arguments, one per line, once it has written them.
    std::vector<std::string> RecordedArguments()
    {
        // The opener may still be running when PlatOpenDocument returns, so this waits for the
        // file, up to 500 x 10 ms = 5 seconds. If it never appears the result is empty, and the
        // callers' size check fails.
        for (int i = 0; i < 500 && !fs::exists(myRecord); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(myRecord);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // myRecord and myOpener lie inside myDir, so removing that folder clears away everything the
    // tests made.
    fs::path myDir, myRecord, myOpener, myOldDir;
};

TEST_F(PlatDocumentTest, OpenerGetsTheAbsolutePathAsItsOnlyArgument)
{
    std::ofstream("doc/license.txt") << "licence";
    ASSERT_TRUE(PlatOpenDocument("doc/license.txt"));
    const auto args = RecordedArguments();
    ASSERT_EQ(args.size(), 1u);
    // The temporary folder may be reached through a symbolic link, while the current directory is
    // reported with links resolved; canonical brings the expected path to the same form.
    EXPECT_EQ(args[0], (fs::canonical(myDir) / "doc/license.txt").string());
}

TEST_F(PlatDocumentTest, NamesThatLookLikeOptionsOrShellAreOneArgument)
{
    // Starts like an option and holds spaces, a semicolon and a command substitution. Put unquoted
    // into a shell command, it would split into several arguments and run touch.
    const std::string name = "-x; touch pwned $(touch pwned2).txt";
    std::ofstream(myDir / "doc" / name) << "x";
    ASSERT_TRUE(PlatOpenDocument(("doc/" + name).c_str()));
    const auto args = RecordedArguments();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], (fs::canonical(myDir) / "doc" / name).string());
    // The test runs inside myDir, so files made by a stray touch would turn up here.
    EXPECT_FALSE(fs::exists(myDir / "pwned"));
    EXPECT_FALSE(fs::exists(myDir / "pwned2"));
}

TEST_F(PlatDocumentTest, MissingDocumentOrOpenerFailsWithAWarning)
{
    // Static, because a lambda used as a plain function pointer cannot capture a local variable.
    // It therefore outlives the test and has to be cleared for a repeated run.
    static std::vector<std::string> theWarnings;
    theWarnings.clear();
    PlatSetLogSink([](int level, const char* text) {
        if (level == PlatLogWarning)
            theWarnings.push_back(text);
    });
    // Three calls have to fail with one warning each: a document that does not exist, a null name,
    // and a document that exists but whose opener does not.
    EXPECT_FALSE(PlatOpenDocument("doc/releasenotes.txt"));
    EXPECT_FALSE(PlatOpenDocument(nullptr));

    std::ofstream("doc/releasenotes.txt") << "notes";
    PlatSetDocumentOpener((myDir / "no-such-opener").c_str());
    EXPECT_FALSE(PlatOpenDocument("doc/releasenotes.txt"));
    // Taken away before the fatal check below, which could otherwise leave the test with the sink
    // still set.
    PlatSetLogSink(nullptr);

    ASSERT_EQ(theWarnings.size(), 3u);
    // The first and third warnings must name what was missing; for the null name only the count is
    // checked.
    EXPECT_NE(theWarnings[0].find("doc/releasenotes.txt"), std::string::npos);
    EXPECT_NE(theWarnings[2].find("no-such-opener"), std::string::npos);
    // A record would mean that the script had been run for one of the failed calls.
    EXPECT_FALSE(fs::exists(myRecord));
}
