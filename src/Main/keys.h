// The keys the client acts on, by scan code: the toolkit's numbering, which the platform layer
// maps every key into and the input script names. One vocabulary for every screen and widget.
#pragma once

#include <CEGUI/InputEvent.h>

enum RenaiKey : unsigned
{
    RENAI_KEY_ESCAPE = CEGUI::Key::Escape,
    RENAI_KEY_TAB = CEGUI::Key::Tab,
    RENAI_KEY_RETURN = CEGUI::Key::Return,
    RENAI_KEY_SPACE = CEGUI::Key::Space,
    RENAI_KEY_ENTER = CEGUI::Key::NumpadEnter,
    RENAI_KEY_UP = CEGUI::Key::ArrowUp,
    RENAI_KEY_LEFT = CEGUI::Key::ArrowLeft,
    RENAI_KEY_RIGHT = CEGUI::Key::ArrowRight,
    RENAI_KEY_DOWN = CEGUI::Key::ArrowDown,
    RENAI_KEY_PAGE_UP = CEGUI::Key::PageUp,
    RENAI_KEY_PAGE_DOWN = CEGUI::Key::PageDown,
    RENAI_KEY_HOME = CEGUI::Key::Home,
    RENAI_KEY_END = CEGUI::Key::End,
    RENAI_KEY_DELETE = CEGUI::Key::Delete,
    RENAI_KEY_BACKSPACE = CEGUI::Key::Backspace,
    RENAI_KEY_LEFT_CONTROL = CEGUI::Key::LeftControl,
    RENAI_KEY_RIGHT_CONTROL = CEGUI::Key::RightControl,
    RENAI_KEY_LEFT_SHIFT = CEGUI::Key::LeftShift,
    RENAI_KEY_RIGHT_SHIFT = CEGUI::Key::RightShift,
    RENAI_KEY_LEFT_ALT = CEGUI::Key::LeftAlt,
    RENAI_KEY_RIGHT_ALT = CEGUI::Key::RightAlt,
    RENAI_KEY_M = CEGUI::Key::M,
    RENAI_KEY_MINUS = CEGUI::Key::Minus,
    RENAI_KEY_EQUALS = CEGUI::Key::Equals,
    RENAI_KEY_VOLUME_DOWN = CEGUI::Key::VolumeDown,
    RENAI_KEY_VOLUME_UP = CEGUI::Key::VolumeUp
};

// Return, keypad Enter and the four arrows: the keys that move or press a hovered button.
inline bool isNavigationKey(unsigned scanCode)
{
    switch (scanCode)
    {
    case RENAI_KEY_RETURN:
    case RENAI_KEY_ENTER:
    case RENAI_KEY_UP:
    case RENAI_KEY_LEFT:
    case RENAI_KEY_RIGHT:
    case RENAI_KEY_DOWN:
        return true;
    default:
        return false;
    }
}

// Return or keypad Enter.
inline bool isReturnKey(unsigned scanCode)
{
    return scanCode == RENAI_KEY_RETURN || scanCode == RENAI_KEY_ENTER;
}

// Shift, Control and Alt: they only change the key that follows and are no key press of their own.
inline bool isModifierKey(unsigned scanCode)
{
    switch (scanCode)
    {
    case RENAI_KEY_LEFT_SHIFT:
    case RENAI_KEY_RIGHT_SHIFT:
    case RENAI_KEY_LEFT_CONTROL:
    case RENAI_KEY_RIGHT_CONTROL:
    case RENAI_KEY_LEFT_ALT:
    case RENAI_KEY_RIGHT_ALT:
        return true;
    default:
        return false;
    }
}

// Whether a Shift key is held, as the toolkit last heard (the client passes Shift on to it).
bool isShiftHeld();

// Tab with Shift held: the keys walk back.
inline bool isBackTab(unsigned scanCode)
{
    return scanCode == RENAI_KEY_TAB && isShiftHeld();
}
