// The input script's reader: what it accepts and how it names the line it refuses.
#include "Main/inputscript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
using Command = RenaiInputScript::Command;

// Wraps the text in a string stream, so a script can be tested without a file on disk. When the
// result is false, error holds the message the tests look at.
bool Parse(const std::string& text, RenaiInputScript* script, std::string* error)
{
    std::istringstream in(text);
    return script->Parse(in, error);
}
}  // namespace

// One script mixes the accepted forms: its 14 lines hold a comment, a blank line and 12 commands,
// so 12 steps come out, in the order written.
TEST(InputScriptTest, ReadsTimingPlacesKeysAndTexts)
{
    RenaiInputScript script;
    std::string error;
    ASSERT_TRUE(
        Parse("# a comment\n"
              "\n"
              "wait log 600 LOG: Showing screen: layouts/entry.layout\n"
              "@120 move mainWindow/newButton\r\n"
              "+5 click 10 20 right\n"
              "key Ctrl+Shift+S\n"
              "keydown Enter\n"
              "text  a b\n"
              "wait window 30 mainWindow\n"
              "expect-window mainWindow/loadButton disabled\n"
              "wheel -1.5\n"
              "key 58\n"
              "wait shake 900\n"
              "quit\n",
              &script, &error))
        << error;
    const auto& steps = script.GetSteps();
    // Asserted rather than expected, because the checks below index up to steps[11] and would run
    // past the end of a shorter list.
    ASSERT_EQ(steps.size(), 12u);

    EXPECT_EQ(steps[0].command, Command::WaitLog);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].limit, 600);
    EXPECT_EQ(steps[0].text, "LOG: Showing screen: layouts/entry.layout");

    EXPECT_EQ(steps[1].command, Command::Move);
    // "@120" gives an absolute tick, while "+5" in the next step fills afterTicks and leaves
    // atTick at -1.
    EXPECT_EQ(steps[1].atTick, 120);
    EXPECT_FALSE(steps[1].hasPoint);
    // That script line ends in "\r\n"; the carriage return must not end up in the path, or this
    // comparison fails.
    EXPECT_EQ(steps[1].text, "mainWindow/newButton");

    EXPECT_EQ(steps[2].command, Command::Click);
    EXPECT_EQ(steps[2].afterTicks, 5);
    EXPECT_EQ(steps[2].atTick, -1);
    EXPECT_TRUE(steps[2].hasPoint);
    EXPECT_EQ(steps[2].x, 10);
    EXPECT_EQ(steps[2].y, 20);
    EXPECT_EQ(steps[2].button, PlatButtonSecondary);

    EXPECT_EQ(steps[3].scanCode, 31);
    // Ctrl sets both the command and the control bit, and Shift adds its own.
    EXPECT_EQ(steps[3].modifiers, PlatModCommand | PlatModControl | PlatModShift);
    EXPECT_EQ(steps[4].command, Command::KeyDown);
    EXPECT_EQ(steps[4].scanCode, 156) << "keypad Enter";
    // Only the first space after "text" separates; the second belongs to the typed text.
    EXPECT_EQ(steps[5].text, " a b") << "typed text is kept as written";
    EXPECT_EQ(steps[6].command, Command::WaitWindow);
    // For expect-window the limit field carries the index of the expected state, not a waiting
    // time.
    EXPECT_EQ(steps[7].limit, 3) << "state index of 'disabled'";
    EXPECT_FLOAT_EQ(steps[8].wheel, -1.5f);
    EXPECT_EQ(steps[9].scanCode, 58);
    EXPECT_EQ(steps[10].command, Command::WaitShake);
    EXPECT_EQ(steps[10].limit, 900);
    EXPECT_EQ(steps[11].command, Command::Quit);
}

// Places each bad line third in an otherwise good script, then checks the line number, the reason
// and that no steps remain.
TEST(InputScriptTest, RefusesABadLineNamingIt)
{
    const struct
    {
        const char* line;
        const char* reason;  // a part of the message
    } cases[] = {
        {"jump", "unknown command 'jump'"},
        {"@x key Return", "bad timing '@x'"},
        {"+-3 key Return", "bad timing"},
        {"key Hyper", "unknown key 'Hyper'"},
        {"key", "expected one key name"},
        {"key Return Return", "expected one key name"},
        {"click", "expected pixels X Y or a window path"},
        {"click 10", "expected pixels X Y"},
        {"click -5 10", "not negative"},
        {"click 10 20 middle", "unknown mouse button 'middle'"},
        {"move a b", "unexpected 'b'"},
        {"wait 10 log x", "unknown wait '10'"},
        {"wait log x text", "expected a limit"},
        {"wait log 10", "expected the text of a log line"},
        {"wait window 10 a b", "no spaces"},
        {"wait idle 10 now", "unexpected 'now'"},
        {"wait shake 10 now", "unexpected 'now'"},
        {"wheel 0", "not 0"},
        {"wheel up", "wheel steps"},
        {"text", "expected text"},
        {"screenshot", "one file path"},
        {"expect-log", "expected the text"},
        {"expect-screen Main Menu", "one screen name"},
        {"expect-window a shown", "unknown state 'shown'"},
        {"quit now", "unexpected 'now'"},
        {"focus please", "unexpected 'please'"},
        {"@5", "expected a command"},
    };
    for (const auto& c : cases)
    {
        RenaiInputScript script;
        std::string error;
        // The bad line comes third, after a comment and a good line.
        const std::string text = std::string("# start\nkey Return\n") + c.line + "\nquit\n";
        EXPECT_FALSE(Parse(text, &script, &error)) << c.line;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix "3: ".
        EXPECT_EQ(error.rfind("3: ", 0), 0u) << c.line << " -> " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << " -> " << error;
        EXPECT_TRUE(script.GetSteps().empty());
    }
}

TEST(InputScriptTest, KeyNamesRoundTripAndUnnamedCodesStayNumbers)
{
    for (const char* name : {"Return", "Enter", "Up", "Down", "Escape", "A", "0", "F11"})
        EXPECT_EQ(RenaiInputScript::NameFromScanCode(RenaiInputScript::ScanCodeFromName(name)),
                  name);
    // A code without a name is written as its decimal number, which reads back as the same code.
    EXPECT_EQ(RenaiInputScript::NameFromScanCode(199), "199");
    EXPECT_EQ(RenaiInputScript::ScanCodeFromName("199"), 199);
    // A digit names the key, not the code, so "4" here must not be taken for scan code 4.
    EXPECT_EQ(RenaiInputScript::NameFromScanCode(5), "4") << "scan code 5 is the digit 4";
    EXPECT_EQ(RenaiInputScript::ScanCodeFromName("Nope"), -1);
}

TEST(InputScriptTest, AMissingFileIsRefused)
{
    RenaiInputScript script;
    std::string error;
    // A file that can't be opened gives false, with the path in the message.
    EXPECT_FALSE(script.Load("/nonexistent/script.txt", &error));
    EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
}
