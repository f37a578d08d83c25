// The event loop with its fixed-interval timer, and the translation of SDL events into the
// client's terms.
#include "Platform/platform.h"

#include "Platform/platinternal.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// Atomic, so the request may come from a handler or from another thread. Setting it does not wake
// a waiting loop, which sees it once the wait ends.
std::atomic<bool> theQuitRequested{false};

// Real time for the loop's waits, independent of the game's replaceable clock.
int64_t LoopNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t ModifiersFrom(uint16_t mod)
{
    uint32_t bits = 0;
    // Either Ctrl key sets both bits, giving 0x1100, so test single bits with a mask and not by
    // equality.
    if (mod & KMOD_CTRL)
        bits |= PlatModCommand | PlatModControl;
    if (mod & KMOD_SHIFT)
        bits |= PlatModShift;
    if (mod & KMOD_CAPS)
        bits |= PlatModCapsLock;
    // Right Alt is AltGr on most layouts and still types text.
    if (mod & (KMOD_LALT | KMOD_GUI))
        bits |= PlatModOption;
    return bits;
}

bool IsModifierKey(SDL_Scancode key)
{
    switch (key)
    {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_MODE:
        return true;
    default:
        return false;
    }
}

bool IsMainWindow(Uint32 windowID)
{
    // Without a main window nothing matches, not even an event whose window id is 0.
    SDL_Window* main = PlatInternalMainWindow();
    return main && SDL_GetWindowID(main) == windowID;
}

}  // namespace

// Turns one SDL event into at most one client event. The output is reset first, so fields the
// event does not use hold their defaults. After false it may be partly filled, and callers must
// ignore it.
bool PlatTranslateEvent(const SDL_Event& event, PlatEvent* out)
{
    *out = PlatEvent{};
    switch (event.type)
    {
    case SDL_QUIT:
        out->kind = PlatEventKind::Quit;
        return true;

    case SDL_WINDOWEVENT:
        if (!IsMainWindow(event.window.windowID))
        {
            // The load window only needs repainting; its close box does nothing.
            SDL_Window* load = PlatInternalLoadWindow();
            // Handled here on the spot, because the client never hears of the load window.
            if (load && SDL_GetWindowID(load) == event.window.windowID &&
                (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SHOWN))
                PlatInternalRedrawLoadWindow();
            return false;
        }
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->kind = PlatEventKind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->kind = PlatEventKind::FocusLost;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            out->kind = PlatEventKind::Close;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            out->kind = PlatEventKind::PointerLeft;
            return true;
        // Each of these can leave the picture stale, so they all ask for the same full redraw.
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out->kind = PlatEventKind::Exposed;
            return true;
        default:
            return false;
        }

    case SDL_MOUSEMOTION:
        if (!IsMainWindow(event.motion.windowID))
            return false;
        out->kind = PlatEventKind::MouseMove;
        out->x = event.motion.x;
        out->y = event.motion.y;
        return true;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!IsMainWindow(event.button.windowID))
            return false;
        out->kind =
            event.type == SDL_MOUSEBUTTONDOWN ? PlatEventKind::MouseDown : PlatEventKind::MouseUp;
        out->x = event.button.x;
        out->y = event.button.y;
        out->button = event.button.button == SDL_BUTTON_LEFT    ? PlatButtonPrimary
                      : event.button.button == SDL_BUTTON_RIGHT ? PlatButtonSecondary
                                                                : PlatButtonOther;
        // SDL's button events carry no modifiers, so the current state is asked for; key events
        // bring their own.
        out->modifiers = ModifiersFrom(SDL_GetModState());
        return true;

    case SDL_MOUSEWHEEL:
    {
        if (!IsMainWindow(event.wheel.windowID))
            return false;
        // The precise value keeps fractions of a step from smooth wheels and touchpads.
        float steps = event.wheel.preciseY;
        if (steps == 0.0f)
            return false;  // horizontal scrolling is not used
        // A flipped wheel reports the opposite sign; negating it keeps positive as away from the
        // player.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        out->kind = PlatEventKind::MouseWheel;
        out->wheel = steps;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        out->x = x;
        out->y = y;
        return true;
    }

    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Modifier keys alone carry no key of their own; their state rides on the other events.
        if (!IsMainWindow(event.key.windowID) || IsModifierKey(event.key.keysym.scancode))
            return false;
        out->kind = event.type == SDL_KEYDOWN ? PlatEventKind::KeyDown : PlatEventKind::KeyUp;
        out->repeat = event.key.repeat != 0;
        out->scanCode = PlatScanCodeFromKey(event.key.keysym.scancode);
        out->modifiers = ModifiersFrom(event.key.keysym.mod);
        return true;

    case SDL_TEXTINPUT:
    {
        if (!IsMainWindow(event.text.windowID))
            return false;
        out->kind = PlatEventKind::Text;
        size_t pos = 0;
        out->modifiers = ModifiersFrom(SDL_GetModState());
        // Only the first character of the text is passed on. Empty text fails in the decoder, and
        // a malformed sequence gives no event.
        return PlatInternalDecodeUtf8(event.text.text,
                                      strnlen(event.text.text, sizeof event.text.text), &pos,
                                      &out->codePoint) &&
               out->codePoint != 0;
    }

    default:
        return false;
    }
}

// Decodes one character and moves pos past it. On a malformed sequence it returns false with only
// the lead byte consumed and codePoint untouched, so a caller that loops still advances and can
// put in a substitute.
bool PlatInternalDecodeUtf8(const char* text, size_t length, size_t* pos, uint32_t* codePoint)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (*pos >= length)
        return false;
    const unsigned lead = s[(*pos)++];
    if (lead < 0x80)
    {
        *codePoint = lead;
        return true;
    }
    // The lead byte tells how many bytes follow. A stray continuation byte (0x80 to 0xbf) gets 0
    // and is refused, as is a sequence cut off by the end of the text.
    const size_t extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
    if (extra == 0 || lead > 0xf4 || *pos + extra > length)
        return false;
    // The shift leaves the lead's payload bits: 0x1f, 0x0f or 0x07 for one, two or three extra
    // bytes. For e2 82 ac the value goes 0x2, 0x82, 0x20ac.
    uint32_t cp = lead & (0x3f >> extra);
    for (size_t i = 0; i < extra; ++i)
    {
        if ((s[*pos + i] & 0xc0) != 0x80)
            return false;
        cp = (cp << 6) | (s[*pos + i] & 0x3f);
    }
    *pos += extra;
    *codePoint = cp;
    return true;
}

// Runs timer and event handlers in turn on the calling thread, so they never overlap, but a slow
// one delays the other. The first timer call is due at once.
void PlatRunLoop(PlatEventHandler onEvent, PlatTimerHandler onTimer, void* data, int intervalMs)
{
    // Clears a request left by an earlier run; only a PlatQuitLoop call made after this point ends
    // the loop.
    theQuitRequested = false;
    int64_t next = LoopNowMs();
    while (!theQuitRequested)
    {
        int64_t now = LoopNowMs();
        if (now >= next)
        {
            if (onTimer)
                onTimer(data);
            // A late call is made up by at most one call at once, never by a burst.
            next += intervalMs;
            now = LoopNowMs();
            // With an interval of 50, a call due at 100 that returns at 230 would leave next at
            // 150. It becomes 230, so one call follows at once and the one after is due at 280.
            if (next < now)
                next = now;
            // Goes back to the loop's test, so a quit requested by the timer takes effect before
            // any wait.
            continue;
        }
        SDL_Event event;
        // Here now is below next, so the timeout is positive. At most one event is handled before
        // the timer is checked again, so a stream of events cannot hold it up.
        if (SDL_WaitEventTimeout(&event, static_cast<int>(next - now)) == 0)
            continue;
        PlatEvent translated;
        // Translation comes first in the test: it also repaints the load window, which must happen
        // even without an event handler.
        if (PlatTranslateEvent(event, &translated) && onEvent)
            onEvent(translated, data);
    }
}

void PlatQuitLoop()
{
    theQuitRequested = true;
}
