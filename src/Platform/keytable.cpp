/*
 * Translates a physical key, given as SDL's scan code, into the toolkit's scan code. A
 * hand-written list of pairs is expanded during compilation into an array with a slot for each SDL
 * scan code, and PlatScanCodeFromKey reads that array after a range check. Nothing here changes at
 * run time, so a lookup needs no setup call and no lock.
 */
#include "Platform/platevent.h"

#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <utility>

namespace {

// Physical key -> the toolkit's scan code of the same key. Keys not listed here (F8, F12 and
// above, Home, Insert/Help, forward Delete, keypad decimal and clear, modifiers, volume and media
// keys) all become 58.
constexpr std::pair<SDL_Scancode, uint8_t> theKeyTable[] = {
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_KP_EQUALS, 141},
    // The screens act on keypad Enter, so it gets its own code.
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_DOWN, 208},
};

// Being constexpr, the array needs no start-up code, and a listed key outside it would fail to
// compile.
constexpr auto theLookup = [] {
    std::array<uint8_t, SDL_NUM_SCANCODES> lookup{};
    // The fill has to come before the loop, which overwrites just the listed slots; without it an
    // unlisted key such as F8 would give 0 instead of 58.
    lookup.fill(PlatScanUnmapped);
    // No key is listed twice, so the order of the pairs does not matter. Two keys may share a code
    // (backslash and non-US hash both give 43), so the mapping cannot be reversed.
    for (const auto& [key, scan] : theKeyTable)
        lookup[key] = scan;
    return lookup;
}();

}  // namespace

// For example, SDL_SCANCODE_A is 4, and slot 4 holds 30.
int PlatScanCodeFromKey(int keyScanCode)
{
    // The argument is a plain int, so both ends are checked before it becomes an index.
    // SDL_SCANCODE_UNKNOWN (0) passes and finds 58 in its slot.
    if (keyScanCode < 0 || keyScanCode >= SDL_NUM_SCANCODES)
        return PlatScanUnmapped;
    // The stored byte is unsigned, so codes above 127, such as 200 for Up, stay positive as int.
    return theLookup[keyScanCode];
}
