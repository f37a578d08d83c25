// Scripted input for automated runs of the real game (--test-input FILE), and the recorder that
// writes a game played by hand in the same format (--test-record-input FILE). The script's events
// go through RenaiClient::HandleEvent, so they meet the same input rules as the player's; while
// a script runs, input from the display itself is ignored (a request to close still counts).
//
// Script format: one command a line; blank lines and lines starting with '#' are skipped.
//   [WHEN] COMMAND ARGS...
// WHEN, optional:  @N  at tick N (ticks since the main window was shown, counted as
//                      --test-quit-after-ticks counts; a tick already past runs at once)
//                  +N  N ticks after the previous line ran
//                  (none) on the same tick as the previous line
// Where a command takes a place, it is either pixels "X Y" of the main window or the path of a
// toolkit window from the current screen's root ("mainWindow/newButton"; its centre). A window
// that cannot be found fails the script.
//   wait log LIMIT TEXT       until a log line not matched before contains TEXT (<= LIMIT ticks)
//   wait window LIMIT PATH    until the window exists and is visible (<= LIMIT ticks)
//   wait idle LIMIT           until no fade runs and the engine is not busy (<= LIMIT ticks)
//   wait shake LIMIT          until the game screen's camera shake has ended (it lasts a number
//                             of drawn frames, so a slow machine draws it over more ticks)
//   focus | blur | leave      the main window gains or loses the focus; the pointer leaves it
//   move PLACE                the mouse moves there
//   click PLACE [left|right]  move, press and release
//   down PLACE [left|right]   press;  up PLACE [left|right]  release
//   wheel STEPS               the wheel turns (positive away from the player)
//   key [Ctrl+|Shift+|Alt+]NAME   press and release; keydown / keyup: one of the two
//                             NAME: A-Z, 0-9, Return, Enter (keypad), Escape, Space, Tab,
//                             Backspace, Up, Down, Left, Right, PageUp, PageDown, End, F1-F11,
//                             Minus, Equals, ... (see theKeyNames) or a scan code number
//   text TEXT                 typed characters: everything after "text " as written (UTF-8)
//   screenshot PATH           a PNG of the next frame drawn; later lines wait for it
//   expect-log TEXT           a log line not matched before contains TEXT
//   expect-no-log TEXT        no log line so far contains TEXT
//   expect-screen NAME        the current screen is NAME ("MainMenu", "none", ...)
//   expect-window PATH visible|hidden|enabled|disabled|active|hovered|unhovered   (active: has
//                             the input focus or holds the window that has it; hovered: a
//                             button with its hover look, from the pointer or the keys)
//   quit                      the game quits as when its window is closed
// A bad script is refused before the game starts ("FILE:LINE: reason", status 2). A failed wait
// or expectation logs a warning naming its line and quits; the game then exits with status 3. A
// failed wait names what it waited for, what it saw last and the last line of the log.
// After the last line the game goes on running.
#pragma once

#include "Platform/platevent.h"

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

class RenaiInputScript
{
public:
    enum class Command
    {
        WaitLog,
        WaitWindow,
        WaitIdle,
        WaitShake,
        Focus,
        Blur,
        Leave,
        Move,
        Click,
        Down,
        Up,
        Wheel,
        Key,
        KeyDown,
        KeyUp,
        Text,
        Screenshot,
        ExpectLog,
        ExpectNoLog,
        ExpectScreen,
        ExpectWindow,
        Quit,
    };

    struct Step
    {
        int line = 0;
        int atTick = -1;     // @N, else -1
        int afterTicks = 0;  // +N
        Command command = Command::Quit;
        int limit = 0;  // waits
        bool hasPoint = false;
        int x = 0, y = 0;
        std::string text;  // window path, log text, typed text, file, screen name or state
        int button = PlatButtonPrimary;
        float wheel = 0.0f;
        int scanCode = 0;
        uint32_t modifiers = 0;
    };

    // False with "LINE: reason" in error when a line is malformed.
    bool Parse(std::istream& in, std::string* error);
    // Parse of a file; the error names the file.
    bool Load(const std::string& path, std::string* error);
    const std::vector<Step>& GetSteps() const { return mySteps; }

    // Runs the lines due after a tick of the main window. logPath: the log file to watch.
    void OnTick(const std::string& logPath);

    bool HasFailed() const { return myFailed; }
    const std::string& GetFailure() const { return myFailure; }
    bool IsFinished() const { return myNext >= mySteps.size(); }
    // The line of the step that ran last, 0 before the first.
    int GetLastLineRun() const { return myLastLineRun; }

    // The toolkit scan code of a key name ("Return", "A", "Enter"), -1 when unknown.
    static int ScanCodeFromName(const std::string& name);
    // The name the recorder writes for a scan code (a number when it has none).
    static std::string NameFromScanCode(int scanCode);

private:
    enum class Outcome
    {
        Done,     // the step ran; go on to the next
        Waiting,  // try again after the next tick
        Failed,
    };

    Outcome Run(Step& step);
    Outcome RunWait(const Step& step);
    void Fail(const Step& step, const std::string& reason);
    void ReadLog(const std::string& logPath);
    bool FindLog(const std::string& text, bool fromCursor, bool advance);
    // Pixels of the step's place; false (and failed) when its window is missing.
    bool Place(const Step& step, int* x, int* y);
    void Send(PlatEventKind kind, int x, int y, int button = PlatButtonPrimary);

    std::vector<Step> mySteps;
    size_t myNext = 0;
    int myLastLineRun = 0;
    int myTick = 0;
    int myLastStepTick = 0;  // tick on which the previous line ran
    int myWaitStart = -1;    // tick on which the current wait began
    bool myFailed = false;
    std::string myFailure;
    std::vector<std::string> myLog;  // lines read so far
    size_t myLogCursor = 0;          // first line not matched yet
    long myLogOffset = 0;
    unsigned long myLogLinesRead = 0;  // the logger's count of lines at the last read
    std::string myLogPartial;
    bool myScreenshotRequested = false;
};

// Writes the player's input, one line per event, in the script format with @tick prefixes.
class RenaiInputRecorder
{
public:
    ~RenaiInputRecorder();
    bool Open(const std::string& path);
    void Record(const PlatEvent& event, int tick);

private:
    std::FILE* myFile = nullptr;
};
