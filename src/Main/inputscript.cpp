/*
 * Plays a text script of input events, waits and checks into the game, and writes such scripts
 * from live input. Parse turns the whole text into steps first, so a mistake in it shows before
 * anything runs; OnTick then runs them in order, as many in one tick as are due and finish. Events
 * go through RenaiClient::HandleEvent, while checks look at the toolkit's windows, the current
 * screen and the log lines ReadLog collects. A failed step stops the script and quits the client.
 * The recorder writes the grammar Parse reads, so a change to names or spacing concerns both.
 */
#include "Main/inputscript.h"

#include "Main/client.h"
#include "Main/engine.h"
#include "Main/logger.h"
#include "Main/screenfader.h"
#include "Main/screenmainwindow.h"
#include "Main/screenmanager.h"
#include "Main/widgetframe.h"
#include "Platform/platform.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace {

// Names of the keys the platform layer produces, by the toolkit's scan code.
const std::pair<const char*, int> theKeyNames[] = {
    {"Escape", 1},
    {"1", 2},
    {"2", 3},
    {"3", 4},
    {"4", 5},
    {"5", 6},
    {"6", 7},
    {"7", 8},
    {"8", 9},
    {"9", 10},
    {"0", 11},
    {"Minus", 12},
    {"Equals", 13},
    {"Backspace", 14},
    {"Tab", 15},
    {"Q", 16},
    {"W", 17},
    {"E", 18},
    {"R", 19},
    {"T", 20},
    {"Y", 21},
    {"U", 22},
    {"I", 23},
    {"O", 24},
    {"P", 25},
    {"LeftBracket", 26},
    {"RightBracket", 27},
    {"Return", 28},
    {"A", 30},
    {"S", 31},
    {"D", 32},
    {"F", 33},
    {"G", 34},
    {"H", 35},
    {"J", 36},
    {"K", 37},
    {"L", 38},
    {"Semicolon", 39},
    {"Apostrophe", 40},
    {"Grave", 41},
    {"Backslash", 43},
    {"Z", 44},
    {"X", 45},
    {"C", 46},
    {"V", 47},
    {"B", 48},
    {"N", 49},
    {"M", 50},
    {"Comma", 51},
    {"Period", 52},
    {"Slash", 53},
    {"Multiply", 55},
    {"Space", 57},
    {"Other", 58},
    {"F1", 59},
    {"F2", 60},
    {"F3", 61},
    {"F4", 62},
    {"F5", 63},
    {"F6", 64},
    {"F7", 65},
    {"F9", 67},
    {"F10", 68},
    {"Numpad7", 71},
    {"Numpad8", 72},
    {"Numpad9", 73},
    {"Subtract", 74},
    {"Numpad4", 75},
    {"Numpad5", 76},
    {"Numpad6", 77},
    {"Add", 78},
    {"Numpad1", 79},
    {"Numpad2", 80},
    {"Numpad3", 81},
    {"Numpad0", 82},
    {"F11", 87},
    {"NumpadEquals", 141},
    {"Enter", 156},
    {"Divide", 181},
    {"Up", 200},
    {"PageUp", 201},
    {"Left", 203},
    {"Right", 205},
    {"End", 207},
    {"Down", 208},
    {"PageDown", 209},
};

// Read in both directions: ParseKey strips these prefixes from a key name and ORs in their bits,
// and the recorder puts them before the key's name in this order.
const std::pair<const char*, uint32_t> theModifierNames[] = {
    {"Ctrl+", PlatModCommand | PlatModControl},
    {"Shift+", PlatModShift},
    {"Alt+", PlatModOption},
};

// "wait" is not listed because ParseCommand handles it before looking here: its second word picks
// one of the four wait commands. A command added here also needs a case in ParseCommand and in
// Run.
const std::pair<const char*, RenaiInputScript::Command> theCommands[] = {
    {"focus", RenaiInputScript::Command::Focus},
    {"blur", RenaiInputScript::Command::Blur},
    {"leave", RenaiInputScript::Command::Leave},
    {"move", RenaiInputScript::Command::Move},
    {"click", RenaiInputScript::Command::Click},
    {"down", RenaiInputScript::Command::Down},
    {"up", RenaiInputScript::Command::Up},
    {"wheel", RenaiInputScript::Command::Wheel},
    {"key", RenaiInputScript::Command::Key},
    {"keydown", RenaiInputScript::Command::KeyDown},
    {"keyup", RenaiInputScript::Command::KeyUp},
    {"text", RenaiInputScript::Command::Text},
    {"screenshot", RenaiInputScript::Command::Screenshot},
    {"expect-log", RenaiInputScript::Command::ExpectLog},
    {"expect-no-log", RenaiInputScript::Command::ExpectNoLog},
    {"expect-screen", RenaiInputScript::Command::ExpectScreen},
    {"expect-window", RenaiInputScript::Command::ExpectWindow},
    {"quit", RenaiInputScript::Command::Quit},
};

// The index of a state is what an expect-window step stores, and Run uses it on its own array of
// conditions, so the order here and there must be the same.
const char* const theWindowStates[] = {"visible", "hidden",  "enabled",  "disabled",
                                       "active",  "hovered", "unhovered"};

// A whole decimal number within [low, high].
bool ParseInt(const std::string& text, long low, long high, int* out)
{
    // An empty text is refused here because strtol would read it as 0 with nothing left over;
    // TakeWord returns one when an argument is left out.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number look bad.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A number followed by anything else is refused: "12px" stops at the p, so end is not at the
    // terminator. *out is written only on success.
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// Splits off the first word; rest keeps everything after the single space that follows it.
std::string TakeWord(std::string* rest)
{
    // Spaces before the word are dropped, but just one after it, so the text command can type
    // leading spaces: from "text  hi" (two spaces) the rest is " hi".
    const size_t start = rest->find_first_not_of(' ');
    if (start == std::string::npos)
    {
        rest->clear();
        return "";
    }
    const size_t end = rest->find(' ', start);
    // With no space after the word, end is npos and the count is far too large; substr cuts it to
    // the end of the string.
    std::string word = rest->substr(start, end - start);
    *rest = end == std::string::npos ? "" : rest->substr(end + 1);
    return word;
}

// Strips spaces and tabs from both ends; a text of nothing else becomes empty.
std::string Trim(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// Splits at any run of white space, for the commands whose arguments have no spaces in them.
// Commands that take free text use the untouched rest instead.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Place arguments: "X Y" or a path, then optionally a button. False with a reason.
bool ParsePlace(const std::vector<std::string>& words, bool withButton,
                RenaiInputScript::Step* step, std::string* reason)
{
    // Counts the words taken by the place, two for a point and one for a path, so that the button
    // is looked for after them and anything beyond is refused.
    size_t used = 0;
    int x = 0;
    // Whether the first word is a number decides between a point and a path. Negative numbers are
    // let through here so that "-5 10" gets the message about pixels below instead of being taken
    // for a window called "-5".
    if (!words.empty() && ParseInt(words[0], INT_MIN, INT_MAX, &x))
    {
        if (words.size() < 2 || !ParseInt(words[1], 0, 100000, &step->y) || x < 0)
        {
            *reason = "expected pixels X Y (not negative) or a window path";
            return false;
        }
        step->hasPoint = true;
        step->x = x;
        used = 2;
    }
    else if (!words.empty())
    {
        step->text = words[0];
        used = 1;
    }
    else
    {
        *reason = "expected pixels X Y or a window path";
        return false;
    }
    if (withButton && words.size() > used)
    {
        if (words[used] == "left")
            step->button = PlatButtonPrimary;
        else if (words[used] == "right")
            step->button = PlatButtonSecondary;
        else
        {
            *reason = "unknown mouse button '" + words[used] + "' (left or right)";
            return false;
        }
        ++used;
    }
    if (words.size() > used)
    {
        *reason = "unexpected '" + words[used] + "'";
        return false;
    }
    return true;
}

bool ParseKey(const std::string& word, RenaiInputScript::Step* step, std::string* reason)
{
    // Prefixes may come in any order. "Shift+Ctrl+A" loses "Shift+" in the first pass and "Ctrl+"
    // in the second, and the third finds nothing and ends the loop. A prefix is stripped only when
    // something follows it, so a name is always left to look up.
    std::string name = word;
    for (bool found = true; found;)
    {
        found = false;
        for (const auto& [prefix, bits] : theModifierNames)
        {
            const std::string p = prefix;
            if (name.size() > p.size() && name.compare(0, p.size(), p) == 0)
            {
                step->modifiers |= bits;
                name = name.substr(p.size());
                found = true;
            }
        }
    }
    step->scanCode = RenaiInputScript::ScanCodeFromName(name);
    if (step->scanCode < 0)
    {
        *reason = "unknown key '" + name + "'";
        return false;
    }
    return true;
}

// One line without its timing prefix. False with a reason.
bool ParseCommand(const std::string& line, RenaiInputScript::Step* step, std::string* reason)
{
    using Command = RenaiInputScript::Command;
    std::string rest = line;
    const std::string name = TakeWord(&rest);

    // A wait has the form "wait KIND LIMIT [TEXT]". The limit comes before the text because the
    // text of a log line may contain spaces and runs to the end of the line.
    if (name == "wait")
    {
        const std::string kind = TakeWord(&rest);
        const std::string limit = TakeWord(&rest);
        if (kind != "log" && kind != "window" && kind != "idle" && kind != "shake")
        {
            *reason = "unknown wait '" + kind + "' (log, window, idle or shake)";
            return false;
        }
        if (!ParseInt(limit, 0, 1000000, &step->limit))
        {
            *reason = "expected a limit in ticks after 'wait " + kind + "'";
            return false;
        }
        step->text = Trim(rest);
        // These two wait for a state of the whole game and so have nothing to name; text after the
        // limit is an error.
        if (kind == "idle" || kind == "shake")
        {
            step->command = kind == "idle" ? Command::WaitIdle : Command::WaitShake;
            if (!step->text.empty())
            {
                *reason = "unexpected '" + step->text + "'";
                return false;
            }
            return true;
        }
        step->command = kind == "log" ? Command::WaitLog : Command::WaitWindow;
        if (step->text.empty())
        {
            *reason = kind == "log" ? "expected the text of a log line" : "expected a window path";
            return false;
        }
        // A path with a space in it would be one that no other command could name, since those
        // split their arguments at white space.
        if (kind == "window" && Words(step->text).size() != 1)
        {
            *reason = "a window path has no spaces";
            return false;
        }
        return true;
    }

    bool known = false;
    for (const auto& [word, command] : theCommands)
    {
        if (name == word)
        {
            step->command = command;
            known = true;
        }
    }
    if (!known)
    {
        *reason = name.empty() ? "expected a command" : "unknown command '" + name + "'";
        return false;
    }

    // The split words serve the commands with fixed arguments; text and the log checks go back to
    // rest, where the spacing is intact.
    const std::vector<std::string> words = Words(rest);
    switch (step->command)
    {
    case Command::Focus:
    case Command::Blur:
    case Command::Leave:
    case Command::Quit:
        if (!words.empty())
        {
            *reason = "unexpected '" + words[0] + "'";
            return false;
        }
        return true;
    case Command::Move:
        return ParsePlace(words, false, step, reason);
    case Command::Click:
    case Command::Down:
    case Command::Up:
        return ParsePlace(words, true, step, reason);
    case Command::Wheel:
    {
        char* end = nullptr;
        // The count is checked first, so words[0] is read only when it exists. The comma then
        // stores the number before end is looked at, which refuses trailing characters. strtof
        // also accepts "inf" and "nan", hence the isfinite test.
        if (words.size() != 1 || (step->wheel = std::strtof(words[0].c_str(), &end), *end != 0) ||
            !std::isfinite(step->wheel) || step->wheel == 0.0f)
        {
            *reason = "expected a number of wheel steps, not 0";
            return false;
        }
        return true;
    }
    case Command::Key:
    case Command::KeyDown:
    case Command::KeyUp:
        if (words.size() != 1)
        {
            *reason = "expected one key name";
            return false;
        }
        return ParseKey(words[0], step, reason);
    case Command::Text:
        // Taken untrimmed, as spaces at either end are typed too. The recorder relies on this: a
        // typed space is written as "text" and two spaces, the first of which TakeWord removes.
        step->text = rest;
        if (step->text.empty())
        {
            *reason = "expected text to type";
            return false;
        }
        return true;
    case Command::Screenshot:
    case Command::ExpectScreen:
        if (words.size() != 1)
        {
            *reason = step->command == Command::Screenshot ? "expected one file path"
                                                           : "expected one screen name";
            return false;
        }
        step->text = words[0];
        return true;
    case Command::ExpectLog:
    case Command::ExpectNoLog:
        step->text = Trim(rest);
        if (step->text.empty())
        {
            *reason = "expected the text of a log line";
            return false;
        }
        return true;
    case Command::ExpectWindow:
    {
        if (words.size() != 2)
        {
            *reason = "expected a window path and a state";
            return false;
        }
        step->text = words[0];
        // The limit field, which holds ticks for a wait, holds the index of the state here:
        // "disabled" is stored as 3.
        for (int i = 0; i < static_cast<int>(std::size(theWindowStates)); ++i)
        {
            if (words[1] == theWindowStates[i])
                step->limit = i;
        }
        bool valid = false;
        for (const char* state : theWindowStates)
            valid = valid || words[1] == state;
        if (!valid)
        {
            *reason = "unknown state '" + words[1] +
                      "' (visible, hidden, enabled, disabled, active, hovered or unhovered)";
            return false;
        }
        return true;
    }
    default:
        break;
    }
    *reason = "unknown command '" + name + "'";
    return false;
}

// The window at that path under the root window of the screen now shown, looked up afresh for each
// step because screens come and go. Null as well while the toolkit does not exist or has no root
// window.
CEGUI::Window* FindScreenWindow(const std::string& path)
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    if (system == nullptr)
        return nullptr;
    CEGUI::Window* root = system->getDefaultGUIContext().getRootWindow();
    if (root == nullptr)
        return nullptr;
    return findWindow(root, CEGUI::String(path.c_str()));
}

// Writes one, two or three bytes, which is enough for code points up to 0xFFFF; Record, its
// caller, drops higher ones first. 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string EncodeUtf8(uint32_t c)
{
    std::string out;
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    else
    {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// Code points of UTF-8 text; invalid bytes are skipped.
std::vector<uint32_t> DecodeUtf8(const std::string& text)
{
    std::vector<uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned lead = s[i++];
        // The number of bytes that follow the lead byte. 9 marks a byte from 0x80 to 0xBF, which
        // cannot start a character.
        const size_t extra = lead < 0x80 ? 0 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 9;
        // Only the lead byte has been passed by now, so after a stray byte or a character cut off
        // by the end of the text, decoding goes on at the very next byte.
        if (extra == 9 || i + extra > text.size())
            continue;
        // The mask leaves the lead byte's share of the code point, and each further byte adds six
        // bits: 0xC3 0xA9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        uint32_t c = extra == 0 ? lead : lead & (extra == 1 ? 0x1f : 0x0f);
        for (size_t k = 0; k < extra; ++k)
            c = (c << 6) | (s[i + k] & 0x3f);
        i += extra;
        out.push_back(c);
    }
    return out;
}
}  // namespace

// Names are tried before numbers, and a single character is never taken as a number: "5" is the
// digit key with code 6, while "05" is code 5. This lets keys without a name be written by their
// code, from 1 to 255. -1 when the name is neither.
int RenaiInputScript::ScanCodeFromName(const std::string& name)
{
    for (const auto& [keyName, scanCode] : theKeyNames)
    {
        if (name == keyName)
            return scanCode;
    }
    int code = 0;
    if (name.size() > 1 && ParseInt(name, 1, 255, &code))
        return code;
    return -1;
}

std::string RenaiInputScript::NameFromScanCode(int scanCode)
{
    for (const auto& [keyName, code] : theKeyNames)
    {
        if (code == scanCode)
            return keyName;
    }
    // Two digits at least, so a code is never read as a digit key.
    char text[8];
    // Code 29, which has no name in the table, becomes "29", and ScanCodeFromName reads that back
    // as 29.
    std::snprintf(text, sizeof text, "%02d", scanCode);
    return text;
}

bool RenaiInputScript::Parse(std::istream& in, std::string* error)
{
    mySteps.clear();
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        // getline leaves the carriage return of a script saved with Windows line ends, and the
        // text command would type it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        Step step;
        step.line = number;
        // Cut from the line and not from the trimmed copy, so that spaces at the end of a text
        // command survive. The line is known to hold something other than blanks, so the search
        // finds a position.
        std::string rest = line.substr(line.find_first_not_of(" \t"));
        std::string reason;
        // "@120 click 40 50" is not run before tick 120; "+30 click 40 50" not before 30 ticks
        // after the previous step was done.
        if (rest[0] == '@' || rest[0] == '+')
        {
            const std::string when = TakeWord(&rest);
            int value = 0;
            if (!ParseInt(when.substr(1), 0, 100000000, &value))
                reason = "bad timing '" + when + "' (@TICK or +TICKS)";
            else if (when[0] == '@')
                step.atTick = value;
            else
                step.afterTicks = value;
        }
        // The result is not needed, as ParseCommand sets a reason wherever it returns false; a bad
        // timing keeps its own message.
        if (reason.empty())
            ParseCommand(rest, &step, &reason);
        if (!reason.empty())
        {
            *error = std::to_string(number) + ": " + reason;
            // One bad line drops the steps read so far, so half a script never runs.
            mySteps.clear();
            return false;
        }
        mySteps.push_back(step);
    }
    myNext = 0;
    myLastLineRun = 0;
    return true;
}

bool RenaiInputScript::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in)
    {
        *error = path + ": cannot be read";
        return false;
    }
    // Parse's message starts with the line number, so the two join into "path:12: reason".
    std::string reason;
    if (!Parse(in, &reason))
    {
        *error = path + ":" + reason;
        return false;
    }
    // The game changes its working directory before the script runs.
    for (Step& step : mySteps)
    {
        if (step.command == Command::Screenshot)
            step.text = std::filesystem::absolute(step.text).string();
    }
    return true;
}

void RenaiInputScript::OnTick(const std::string& logPath)
{
    // Ticks are counted even after a failure. Timings and the limits of waits are all measured on
    // this counter.
    ++myTick;
    if (myFailed)
        return;
    // The log is read once a tick, before the steps. A line written because of a step run below is
    // therefore found from the next tick on, so a script should follow such a step with "wait log"
    // and not with "expect-log" in the same tick.
    ReadLog(logPath);
    RenaiClient* client = RenaiClient::GetSingleton();
    while (myNext < mySteps.size())
    {
        // After a screenshot step nothing more runs until the client has taken the picture, so
        // later steps cannot change what it shows, and a quit cannot overtake it.
        if (myScreenshotRequested)
        {
            if (client->IsScreenshotPending())
                return;
            myScreenshotRequested = false;
        }
        Step& step = mySteps[myNext];
        // Negative means that the step has not started. Its timing is checked only until then;
        // afterwards myWaitStart keeps the tick of the first try, from which RunWait counts the
        // limit.
        if (myWaitStart < 0)
        {
            if (step.atTick >= 0 && myTick < step.atTick)
                return;
            // With the last step done at tick 100 and 30 ticks asked for, the step first runs at
            // tick 130.
            if (myTick < myLastStepTick + step.afterTicks)
                return;
            myWaitStart = myTick;
        }
        const Outcome outcome = Run(step);
        // A waiting step stays the current one and is tried again next tick. A failed one has
        // already been reported by Fail, and myFailed keeps OnTick from coming back to it.
        if (outcome != Outcome::Done)
            return;
        myLastStepTick = myTick;
        myLastLineRun = step.line;
        myWaitStart = -1;
        ++myNext;
        if (step.command == Command::Quit)
        {
            // The ticks left in this update must not run what follows.
            myNext = mySteps.size();
            return;
        }
    }
}

// Every failure while the script runs ends here. The message goes to the log and to stderr and is
// kept in myFailure; the callers only have to return Failed.
void RenaiInputScript::Fail(const Step& step, const std::string& reason)
{
    myFailed = true;
    myFailure = "line " + std::to_string(step.line) + ": " + reason;
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING, "Input script %s", myFailure.c_str());
    std::fprintf(stderr, "brenmoor: input script %s\n", myFailure.c_str());
    RenaiClient::GetSingleton()->Quit();
}

void RenaiInputScript::ReadLog(const std::string& logPath)
{
    // Nothing to read while no line was written since the last read.
    const unsigned long written = RenaiLogger::LinesWritten();
    // This spares opening the file on every tick.
    if (written == myLogLinesRead)
        return;
    myLogLinesRead = written;
    // Binary mode keeps offsets equal to byte counts, which myLogOffset depends on when it is
    // compared with the file's size and used to seek.
    std::FILE* file = std::fopen(logPath.c_str(), "rb");
    if (file == nullptr)
        return;
    // A file shorter than what was read already cannot be the same log grown longer. Reading
    // starts over at its beginning, while the lines collected so far stay in myLog and the cursor
    // stays where it is.
    if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) < myLogOffset)
    {
        // A new log was started.
        myLogOffset = 0;
        myLogPartial.clear();
    }
    std::fseek(file, myLogOffset, SEEK_SET);
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        myLogOffset += static_cast<long>(count);
        myLogPartial.append(buffer, count);
    }
    std::fclose(file);
    size_t start = 0;
    // Only whole lines are taken; the unfinished end waits for the next read. From "a\nb\nhal" the
    // lines "a" and "b" are added and "hal" stays in myLogPartial.
    for (size_t end; (end = myLogPartial.find('\n', start)) != std::string::npos; start = end + 1)
        myLog.push_back(myLogPartial.substr(start, end - start));
    myLogPartial.erase(0, start);
}

// Searches the collected lines for one containing the text. The cursor stands after the last line
// matched by a wait or an expect-log, so those find log lines in order, and asking twice for one
// text needs two such lines.
bool RenaiInputScript::FindLog(const std::string& text, bool fromCursor, bool advance)
{
    for (size_t i = fromCursor ? myLogCursor : 0; i < myLog.size(); ++i)
    {
        if (myLog[i].find(text) == std::string::npos)
            continue;
        if (advance)
            myLogCursor = i + 1;
        return true;
    }
    return false;
}

// A window is located when the step runs, so the point follows where the window is at that moment.
// On failure the step has been reported already.
bool RenaiInputScript::Place(const Step& step, int* x, int* y)
{
    if (step.hasPoint)
    {
        *x = step.x;
        *y = step.y;
        return true;
    }
    CEGUI::Window* window = FindScreenWindow(step.text);
    if (window == nullptr)
    {
        Fail(step, "no window '" + step.text + "' on the current screen");
        return false;
    }
    // The middle of the window's whole area, including what its parents clip away. Edges at 100
    // and 201 give 150.5, which rounds to 151.
    const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
    *x = static_cast<int>(std::lround((area.left() + area.right()) / 2.0f));
    *y = static_cast<int>(std::lround((area.top() + area.bottom()) / 2.0f));
    return true;
}

void RenaiInputScript::Send(PlatEventKind kind, int x, int y, int button)
{
    PlatEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.button = button;
    RenaiClient::GetSingleton()->HandleEvent(event);
}

// Tries a wait once. The condition is looked at before the limit, so one that comes true on the
// last tick still counts.
RenaiInputScript::Outcome RenaiInputScript::RunWait(const Step& step)
{
    bool met = false;
    std::string what;
    std::string seen;  // what the wait saw instead, for its failure
    switch (step.command)
    {
    case Command::WaitLog:
        // A match moves the cursor, so the next wait or expect-log searches only after this line.
        met = FindLog(step.text, true, true);
        what = "a log line with '" + step.text + "'";
        seen = "no such line";
        break;
    case Command::WaitWindow:
    {
        CEGUI::Window* window = FindScreenWindow(step.text);
        met = window != nullptr && window->isEffectiveVisible();
        what = "the window '" + step.text + "'";
        seen = window == nullptr ? "no such window" : "the window hidden";
        break;
    }
    case Command::WaitShake:
    {
        // Only the screen shown draws its shake, and so counts it down.
        RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
        // On another screen the pointer stays null, the count is 0 and the wait is over at once.
        const auto* main = screens->GetCurrentScreen() == "MainWindow"
                               ? dynamic_cast<RenaiScreenMainWindow*>(screens->Get("MainWindow"))
                               : nullptr;
        const int frames = main != nullptr ? main->GetShakeCount() : 0;
        met = frames == 0;
        what = "the end of the camera shake";
        seen = std::to_string(frames) + " frames of it left";
        break;
    }
    // Reached by "wait idle", the one wait without a case above.
    default:
    {
        const bool fading = !RenaiScreenFader::GetSingleton()->IsDone();
        const bool busy = RenaiEngine::GetSingleton()->IsBusy();
        met = !fading && !busy;
        what = "the end of fades and of the engine's busy time";
        seen = std::string(fading ? "a fade running" : "no fade") +
               (busy ? ", the engine busy" : ", the engine not busy");
        break;
    }
    }
    if (met)
        return Outcome::Done;
    // A wait begun at tick 200 with a limit of 50 is tried up to and including tick 250 and fails
    // there. With a limit of 0 it gets a single try.
    if (myTick - myWaitStart >= step.limit)
    {
        const std::string last = myLog.empty() ? "none" : "'" + myLog.back() + "'";
        Fail(step, "waited " + std::to_string(step.limit) + " ticks for " + what + "; saw " + seen +
                       " on the screen '" + RenaiScreenManager::GetSingleton()->GetCurrentScreen() +
                       "'; the last log line: " + last);
        return Outcome::Failed;
    }
    return Outcome::Waiting;
}

RenaiInputScript::Outcome RenaiInputScript::Run(Step& step)
{
    RenaiClient* client = RenaiClient::GetSingleton();
    int x = 0, y = 0;
    switch (step.command)
    {
    case Command::WaitLog:
    case Command::WaitWindow:
    case Command::WaitIdle:
    case Command::WaitShake:
        return RunWait(step);
    case Command::Focus:
        Send(PlatEventKind::FocusGained, 0, 0);
        return Outcome::Done;
    case Command::Blur:
        Send(PlatEventKind::FocusLost, 0, 0);
        return Outcome::Done;
    case Command::Leave:
        Send(PlatEventKind::PointerLeft, 0, 0);
        return Outcome::Done;
    case Command::Move:
    case Command::Click:
    case Command::Down:
    case Command::Up:
        if (!Place(step, &x, &y))
            return Outcome::Failed;
        // The pointer is moved there before any button event, as a real mouse would be, so
        // hovering is up to date when the press arrives.
        Send(PlatEventKind::MouseMove, x, y);
        // A click passes both tests and sends press and release at the same point within one tick;
        // down and up send one each, which lets a script drag with moves in between.
        if (step.command == Command::Click || step.command == Command::Down)
            Send(PlatEventKind::MouseDown, x, y, step.button);
        if (step.command == Command::Click || step.command == Command::Up)
            Send(PlatEventKind::MouseUp, x, y, step.button);
        return Outcome::Done;
    case Command::Wheel:
    {
        PlatEvent event;
        event.kind = PlatEventKind::MouseWheel;
        event.wheel = step.wheel;
        client->HandleEvent(event);
        return Outcome::Done;
    }
    case Command::Key:
    case Command::KeyDown:
    case Command::KeyUp:
    {
        PlatEvent event;
        event.scanCode = step.scanCode;
        event.modifiers = step.modifiers;
        // "key" sends both halves, with the same modifiers on each. It sends no text event: typing
        // characters is up to the text command.
        if (step.command != Command::KeyUp)
        {
            event.kind = PlatEventKind::KeyDown;
            client->HandleEvent(event);
        }
        if (step.command != Command::KeyDown)
        {
            event.kind = PlatEventKind::KeyUp;
            client->HandleEvent(event);
        }
        return Outcome::Done;
    }
    case Command::Text:
        for (uint32_t c : DecodeUtf8(step.text))
        {
            PlatEvent event;
            event.kind = PlatEventKind::Text;
            event.codePoint = c;
            client->HandleEvent(event);
        }
        return Outcome::Done;
    case Command::Screenshot:
        client->RequestScreenshot(step.text);
        // Holds back the next step in OnTick until the client no longer reports the picture as
        // pending.
        myScreenshotRequested = true;
        return Outcome::Done;
    case Command::ExpectLog:
        if (FindLog(step.text, true, true))
            return Outcome::Done;
        Fail(step, "no log line with '" + step.text + "'");
        return Outcome::Failed;
    case Command::ExpectNoLog:
        // Searches from the first line collected and leaves the cursor alone, so the check covers
        // the whole run so far and does not disturb later waits.
        if (!FindLog(step.text, false, false))
            return Outcome::Done;
        Fail(step, "a log line with '" + step.text + "'");
        return Outcome::Failed;
    case Command::ExpectScreen:
    {
        const std::string current = RenaiScreenManager::GetSingleton()->GetCurrentScreen();
        if (current == step.text)
            return Outcome::Done;
        Fail(step, "the screen is '" + current + "', not '" + step.text + "'");
        return Outcome::Failed;
    }
    case Command::ExpectWindow:
    {
        CEGUI::Window* window = FindScreenWindow(step.text);
        if (window == nullptr)
        {
            Fail(step, "no window '" + step.text + "' on the current screen");
            return Outcome::Failed;
        }
        // In the order of theWindowStates, as step.limit indexes both arrays.
        const bool states[] = {window->isEffectiveVisible(),
                               !window->isEffectiveVisible(),
                               !window->isEffectiveDisabled(),
                               window->isEffectiveDisabled(),
                               window->isActive(),
                               isButtonHovering(window),
                               !isButtonHovering(window)};
        if (states[step.limit])
            return Outcome::Done;
        Fail(step, "the window '" + step.text + "' is not " + theWindowStates[step.limit]);
        return Outcome::Failed;
    }
    case Command::Quit:
        // Sent as a close event like the rest of the input. OnTick then skips all steps after this
        // one.
        Send(PlatEventKind::Close, 0, 0);
        return Outcome::Done;
    }
    return Outcome::Done;
}

RenaiInputRecorder::~RenaiInputRecorder()
{
    if (myFile != nullptr)
        std::fclose(myFile);
}

bool RenaiInputRecorder::Open(const std::string& path)
{
    // An existing recording at this path is overwritten.
    myFile = std::fopen(path.c_str(), "w");
    if (myFile == nullptr)
        return false;
    std::fprintf(myFile,
                 "# Input recorded by brenmoor --test-record-input; replay with "
                 "--test-input.\n");
    std::fflush(myFile);
    return true;
}

void RenaiInputRecorder::Record(const PlatEvent& event, int tick)
{
    // Without a file opened by Open, events are ignored.
    if (myFile == nullptr)
        return;
    std::string line;
    // A press with Control held is written as a right click. The script has no modifiers for mouse
    // commands, so the button's name has to carry it.
    const auto button = [&event] {
        return std::string(event.button == PlatButtonSecondary ||
                                   (event.modifiers & PlatModControl) != 0
                               ? " right"
                               : " left");
    };
    const auto key = [&event] {
        std::string name;
        for (const auto& [prefix, bits] : theModifierNames)
        {
            if ((event.modifiers & bits) == bits)
                name += prefix;
        }
        return name + RenaiInputScript::NameFromScanCode(event.scanCode);
    };
    switch (event.kind)
    {
    case PlatEventKind::FocusGained:
        line = "focus";
        break;
    case PlatEventKind::FocusLost:
        line = "blur";
        break;
    case PlatEventKind::PointerLeft:
        line = "leave";
        break;
    case PlatEventKind::Close:
    case PlatEventKind::Quit:
        line = "quit";
        break;
    case PlatEventKind::MouseMove:
        // ParsePlace refuses negative coordinates, and one such line would make the whole
        // recording fail to load.
        if (event.x < 0 || event.y < 0)
            return;
        line = "move " + std::to_string(event.x) + " " + std::to_string(event.y);
        break;
    case PlatEventKind::MouseDown:
    case PlatEventKind::MouseUp:
        // The script has names for the left and right buttons only, so events of other buttons are
        // left out.
        if (event.button == PlatButtonOther || event.x < 0 || event.y < 0)
            return;
        line = std::string(event.kind == PlatEventKind::MouseDown ? "down " : "up ") +
               std::to_string(event.x) + " " + std::to_string(event.y) + button();
        break;
    case PlatEventKind::MouseWheel:
        line = "wheel " + std::to_string(event.wheel);
        break;
    case PlatEventKind::KeyDown:
        line = "keydown " + key();
        break;
    case PlatEventKind::KeyUp:
        line = "keyup " + key();
        break;
    case PlatEventKind::Text:
        // Characters typed with a command modifier, or control characters, type nothing.
        if ((event.modifiers & (PlatModCommand | PlatModOption | PlatModControl)) != 0 ||
            event.codePoint < 0x20 || event.codePoint > 0xFFFF)
            return;
        // One line for each character. A key that types something is thus recorded by its key
        // events and, apart from them, by its text, just as replaying sends them.
        line = "text " + EncodeUtf8(event.codePoint);
        break;
    case PlatEventKind::Exposed:
        return;
    }
    // Events of the same tick get the same number, and OnTick runs them in file order within that
    // tick.
    std::fprintf(myFile, "@%d %s\n", tick, line.c_str());
    // Written out after each event, so the recording is complete up to the last one even if the
    // game crashes.
    std::fflush(myFile);
}
