// The toolkit glue a widget or screen that takes keys holds, by composition: its subscriptions,
// which disconnect when the frame goes (the windows often belong to a layout that outlives the
// widget and fire events while they are destroyed); child lookup that names the missing path;
// the keys-drive-hover protocol over a focus order the widget declares; hover growth and
// show/hide fades. The pop-ups' frame (widgetpopupframe.h) adds their zoom and slide to it.
#pragma once

#include "Main/keys.h"
#include "Main/widgetmover.h"

#include <CEGUI/Event.h>
#include <CEGUI/String.h>

#include <functional>
#include <vector>

namespace CEGUI {
class EventArgs;
class Slider;
class Window;
}  // namespace CEGUI
class RenaiWidgetMoverComposite;

// Synthetic mouse events at a window, as the toolkit would send them: the cursor's position, the
// left button. Subscribers only run; the window's own state does not change.
void fireMouseEvent(CEGUI::Window* window, const CEGUI::String& event, int clickCount = 1);
// A press by the keys, as a click of the left button would be: mouse-button-up, and for an enabled
// push button its clicked event too, so handlers of either kind run.
void pressAsClick(CEGUI::Window* window, int clickCount = 1);
// Whether keys may act on a window: it is shown, nothing is taking it (or a window holding it)
// away, and no modal window other than one holding it is open.
bool takesKeys(const CEGUI::Window* window);
// Sets a button's hover look and activates or deactivates it, as a real hover would.
void setButtonHover(CEGUI::Window* button, bool hovering);
bool isButtonHovering(const CEGUI::Window* button);
// Takes the hover look the pointer gave off the button under it, when that lies within window.
void dropPointerHover(const CEGUI::Window* window);
void showMouseCursor(bool show);
bool isMouseCursorVisible();
// The deepest window under the mouse cursor, or null.
CEGUI::Window* windowContainingMouse();
// Moves a slider by its click step within its range, as a click on its track does.
void stepSlider(CEGUI::Slider* slider, int steps);
// The keys' tint for controls with no hover look of their own: a window of the skin under parent,
// out of every Tab order, that never takes the mouse; hidden until it lights a control.
CEGUI::Window* createKeyHighlight(CEGUI::Window* parent);
// Lays the tint a few pixels past each side of target and shows it.
void highlightAround(CEGUI::Window* highlight, const CEGUI::Window* target);

class RenaiWidgetFrame
{
public:
    // The widget's focus order for the keys: which windows take part, where an arrow key moves
    // the hover from one of them (from is null when the hover is outside the order; null: stay),
    // and what Return or keypad Enter does to the one hovered.
    struct FocusOrder
    {
        std::function<bool(const CEGUI::Window*)> takesPart;
        std::function<CEGUI::Window*(CEGUI::Window* from, unsigned key)> move;
        std::function<void(CEGUI::Window*)> press;
        // The window of the order a window under the mouse stands for (an option for its icon);
        // without it, the window itself.
        std::function<CEGUI::Window*(CEGUI::Window*)> partOf;
        // Tab walks the order as well, and activates the window it reaches.
        bool tabWalks = false;
        // Return presses the window that has the keys even when it is outside the order.
        bool pressesAny = false;
        // A move clicks the window it reaches (after the one it left loses the hover) in place
        // of hovering it.
        bool moveClicks = false;
        // What a mouse move ending keyboard mode gives the window under the mouse (may be null);
        // unset, a mouse-enter when it takes part.
        std::function<void(CEGUI::Window*)> handBack;
        // Sets the hover look of a window the keys move the hover off (false, before its leave)
        // or onto (true, after its enter), for a widget whose enter and leave handlers leave the
        // look alone; may get null.
        std::function<void(CEGUI::Window*, bool)> look;
        // Ending keyboard mode takes the hover off the key window even when it is outside the
        // order (a window that takes part only once active, or whatever had the keys).
        bool leavesAny = false;
        // The windows the keys can be handed to (HandKeysTo) though they do not take part yet
        // (a button that takes part once active); unset, those that take part.
        std::function<bool(const CEGUI::Window*)> receives;
    };

    // window: the widget's own window, below which Find looks; may follow with SetWindow.
    explicit RenaiWidgetFrame(CEGUI::Window* window = nullptr);
    ~RenaiWidgetFrame();
    RenaiWidgetFrame(const RenaiWidgetFrame&) = delete;
    RenaiWidgetFrame& operator=(const RenaiWidgetFrame&) = delete;

    void SetWindow(CEGUI::Window* window) { myWindow = window; }
    CEGUI::Window* GetWindow() const { return myWindow; }

    // Subscribes a handler of the widget; disconnected with the frame.
    void Connect(CEGUI::Window* window, const CEGUI::String& event,
                 const CEGUI::Event::Subscriber& subscriber);
    template <class T>
    void Connect(CEGUI::Window* window, const CEGUI::String& event,
                 bool (T::*handler)(const CEGUI::EventArgs&), T* object)
    {
        Connect(window, event, CEGUI::Event::Subscriber(handler, object));
    }
    // Disconnects every subscription now: for a widget that destroys its own windows.
    void DisconnectAll();
    // A window below the frame's window; a missing one is a fault of the layout and ends the
    // program, naming the path.
    CEGUI::Window* Find(const char* path) const;

    // Keys drive the hover: a key arriving while `current` has the keyboard (the active child, or
    // the window under the mouse). An arrow (and Tab where it walks) moves the hover along the focus
    // order, Return presses the hovered window, both keep keyboard mode and hide the cursor; any
    // other key but Escape ends it.
    void SetFocusOrder(FocusOrder order) { myFocus = std::move(order); }
    void HandleKey(unsigned key, CEGUI::Window* current);
    // A mouse move hands the hover back: in keyboard mode the key window loses it and the
    // window under the mouse gets it (each when it takes part); the cursor shows.
    void HandleMouseMove();
    // Ends keyboard mode without a move of the mouse: the key window (or the window the keys
    // last lit) loses its hover.
    void EndKeyboard();
    CEGUI::Window* GetKeyWindow() const { return myKeyWindow; }
    // A widget that destroys the window its keys have takes them off it first (null).
    void SetKeyWindow(CEGUI::Window* window) { myKeyWindow = myLitWindow = window; }
    // Where the next key goes on from: in keyboard mode the window the keys lit, while it takes part and takes keys, though its hover is still growing and the
    // window it left still holds the activation; else current.
    CEGUI::Window* KeysFrom(CEGUI::Window* current) const;

    // Who has the keys, one rule for every frame: a frame is in keyboard mode from the key that
    // gave a window its hover until the pointer acts. Only a move or press of the mouse ends it,
    // in every frame at once: each hands the hover back to the window under the mouse, and the
    // cursor shows. A key that ends keyboard mode in a frame leaves the hover where it is until
    // then; showing the cursor (the quit box) is no pointer action.
    static void PointerTakesOver();
    // The pointer's move as the client makes it, the one route that ends keyboard mode by a move:
    // the toolkit hears the new position, then the pointer takes over in every frame.
    static void MovePointer(float x, float y);
    // Whether a mouse-enter heard now lights its window: false for one the toolkit gives the
    // window under the hidden cursor while the keys lead (a window shown or moved under it),
    // which no frame fired and no move of the pointer made.
    static bool EnterLights();
    // The toolkit gave the window under a pointer that did not act its enter again (a box that
    // covered it went away): in every frame the keys lead, that window loses the hover again and
    // the keys' window keeps it.
    static void KeysKeepTheirPlace();
    // The keys go on from window in the frame it takes part in (a pop-up closed by the keys
    // hands them to the panel button it came from): the window gets the hover and is that
    // frame's key window.
    static void HandKeysTo(CEGUI::Window* window);
    // A mover's callback: window (the opener of what closed, passed as data) gets the keys as by
    // HandKeysTo and the activation, while it lives and takes keys.
    static void HandKeysBack(CEGUI::Window* unused, void* window);
    // The window a frame's keys have (or lit) that is window or lies within it; null when none.
    static CEGUI::Window* KeyWindowWithin(const CEGUI::Window* window);
    bool TakesPart(const CEGUI::Window* window) const
    {
        return window != nullptr && myFocus.takesPart && myFocus.takesPart(window);
    }
    // The move of a column held in a list, wrapping at its ends: Down from none or from outside
    // the list takes the first window, Up from none the last (from outside the list, none).
    static std::function<CEGUI::Window*(CEGUI::Window*, unsigned)> ColumnMove(
        const std::vector<CEGUI::Window*>* column);
    // The press of a menu: a click on the window unless it is disabled (a disabled button is
    // never pressed, from the keyboard either) or takes no keys.
    static void PressEnabled(CEGUI::Window* window);
    // mouse-leaves at from, mouse-enters at to (either may be null).
    static void HoverMove(CEGUI::Window* from, CEGUI::Window* to);

    // Hover growth: grows window to factor times its remembered size with an extreme bounce, or
    // (factor 1) back to it with a plain one. `callback` runs on the window at the growth's end
    // (or its start with atStart).
    static void Grow(CEGUI::Window* window, float factor, int ticks, bool lockEngine,
                     RenaiWidgetMover::CallbackFunction callback, bool atStart = false);
    // Show and hide fades within composite: the window shows as the composite begins and fades
    // in to alpha; or fades out to alpha and hides as the composite ends. They take the
    // composite's begin or end callback.
    static void FadeIn(RenaiWidgetMoverComposite* composite, CEGUI::Window* window, float alpha,
                       int ticks, bool lockEngine);
    static void FadeOut(RenaiWidgetMoverComposite* composite, CEGUI::Window* window, float alpha,
                        int ticks, bool lockEngine);

protected:
    CEGUI::Window* myWindow;  // in a layout; not owned
    CEGUI::Window* myKeyWindow = nullptr;
    // The window the keys gave the hover, until the pointer takes it back.
    CEGUI::Window* myLitWindow = nullptr;

private:
    FocusOrder myFocus;
    std::vector<CEGUI::Event::Connection> myConnections;
};
