// Input and window events as the client sees them, already translated from the windowing
// library: keys carry the toolkit's scan codes, positions are pixels of the main window's
// client area, wheel deltas are positive away from the player.
#pragma once

#include <cstdint>

enum class PlatEventKind
{
    FocusGained,  // the main window became active
    FocusLost,
    Close,        // the main window's close box
    Quit,         // the session asks the program to end (signal, logout)
    PointerLeft,  // the pointer left the main window
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    KeyDown,  // `repeat` tells a held key's repeats apart
    KeyUp,
    Text,     // one character of typed text in `codePoint`
    Exposed,  // the main window's picture must be drawn again (shown, uncovered, resized)
};

enum PlatButton
{
    PlatButtonPrimary = 0,
    PlatButtonSecondary = 1,
    PlatButtonOther = 2,
};

// Modifier bits. On Linux the Ctrl key plays both the command key and the control key.
enum PlatModifier : uint32_t
{
    PlatModCommand = 0x100,
    PlatModShift = 0x200,
    PlatModCapsLock = 0x400,
    PlatModOption = 0x800,
    PlatModControl = 0x1000,
};

struct PlatEvent
{
    PlatEventKind kind = PlatEventKind::MouseMove;
    int x = 0, y = 0;  // mouse events
    int button = PlatButtonOther;
    float wheel = 0.0f;  // vertical wheel steps
    int scanCode = 0;    // key events: the toolkit's scan code
    bool repeat = false;
    uint32_t modifiers = 0;  // key and text events: PlatModifier bits held
    uint32_t codePoint = 0;  // text events: the first character typed (Unicode)
};

// Toolkit scan codes the game itself relies on.
enum PlatScanCode
{
    PlatScanEscape = 1,
    PlatScanReturn = 28,
    PlatScanLeftControl = 29,
    PlatScanSpace = 57,
    PlatScanUnmapped = 58,  // every key without an entry of its own
    PlatScanNumpadEnter = 156,
    PlatScanUp = 200,
    PlatScanLeft = 203,
    PlatScanRight = 205,
    PlatScanDown = 208,
};

// The toolkit scan code of a physical key, given as the windowing library's (USB HID) scan code.
int PlatScanCodeFromKey(int keyScanCode);
