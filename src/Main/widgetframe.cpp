/*
 * Lets keys and mouse work the same controls, with one of them lighting a control at a time. A
 * frame keeps two windows: myKeyWindow, where the keys stand, and myLitWindow, which a key move
 * lit. HandleKey asks the functions in myFocus where to move, what to press and how to light it,
 * and hides the cursor; HandleMouseMove undoes that and gives the light back to the window under
 * the pointer. Hovering is imitated by firing mouse events by hand, and a counter and a flag let
 * EnterLights tell these from the toolkit's own. Frames enter a shared list when built and leave
 * it when destroyed, so static methods can find the one holding the keys.
 */
#include "Main/widgetframe.h"

#include "Main/logger.h"
#include "Main/skinmanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>

namespace {

// Pixels the keys' tint reaches past the lit control on each side.
constexpr float theHighlightMargin = 3.0f;
const char* const theHighlightColours = "tl:66D9788F tr:66D9788F bl:66D9788F br:66D9788F";

CEGUI::GUIContext& Gui()
{
    return CEGUI::System::getSingleton().getDefaultGUIContext();
}

// Every frame alive, for the rules that hold across them.
std::vector<RenaiWidgetFrame*>& Frames()
{
    // Holds plain pointers and owns no frame; the constructor and destructor keep it true.
    static std::vector<RenaiWidgetFrame*> frames;
    return frames;
}

// Mouse events the frames fire themselves, and the pointer's own move, under way.
int theFramesFiring = 0;
bool thePointerMoving = false;

}  // namespace

// Handlers see the pointer's real position, which may lie outside the window when keys caused the
// event. The left button is filled in for enter and leave events as well.
void fireMouseEvent(CEGUI::Window* window, const CEGUI::String& event, int clickCount)
{
    CEGUI::MouseEventArgs args(window);
    args.position = Gui().getMouseCursor().getPosition();
    args.button = CEGUI::LeftButton;
    args.clickCount = clickCount;
    // A count and not a flag, because a handler may fire another event through here: it goes 1, 2,
    // 1, 0, and the inner return doesn't end the outer call's state.
    ++theFramesFiring;
    window->fireEvent(event, args, CEGUI::Window::EventNamespace);
    --theFramesFiring;
}

void pressAsClick(CEGUI::Window* window, int clickCount)
{
    // The toolkit raises a push button's clicked event only from a real release over it, and
    // before the release's own event.
    if (dynamic_cast<CEGUI::PushButton*>(window) != nullptr && !window->isEffectiveDisabled())
    {
        CEGUI::WindowEventArgs args(window);
        window->fireEvent(CEGUI::PushButton::EventClicked, args, CEGUI::PushButton::EventNamespace);
        // A clicked handler may destroy the button, for instance by closing its panel, and the
        // release event must not go to a dead window.
        if (!CEGUI::WindowManager::getSingleton().isAlive(window))
            return;
    }
    // A disabled push button, or a window of another kind, gets this event without a clicked event
    // before it.
    fireMouseEvent(window, CEGUI::Window::EventMouseButtonUp, clickCount);
}

// True when the window shows, lies in the modal window if there is one, and isn't being hidden by
// a mover. The last test matters during a fade-out, when the window is still visible but on its
// way out.
bool takesKeys(const CEGUI::Window* window)
{
    if (window == nullptr || !window->isEffectiveVisible())
        return false;
    const CEGUI::Window* modal = Gui().getModalWindow();
    // The toolkit's isAncestor asks whether its argument is an ancestor of the window it is called
    // on, so this refuses windows outside the modal one.
    if (modal != nullptr && modal != window && !window->isAncestor(modal))
        return false;
    const RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    return movers == nullptr || !movers->IsHidingWindow(window);
}

// Changes hover look and activation together. A window of none of the three button types is still
// activated or deactivated.
void setButtonHover(CEGUI::Window* button, bool hovering)
{
    if (auto* push = dynamic_cast<RenaiPushButton*>(button))
        push->setHovering(hovering);
    else if (auto* radio = dynamic_cast<RenaiRadioButton*>(button))
        radio->setHovering(hovering);
    else if (auto* toggle = dynamic_cast<RenaiToggleButton*>(button))
        toggle->setHovering(hovering);
    if (hovering)
        button->activate();
    else
        button->deactivate();
}

bool isButtonHovering(const CEGUI::Window* button)
{
    if (const auto* base = dynamic_cast<const CEGUI::ButtonBase*>(button))
        return base->isHovering();
    return false;
}

// Acts when the pointer is over the window or something inside it. A button that isn't hovering is
// left alone, since setButtonHover would also deactivate it.
void dropPointerHover(const CEGUI::Window* window)
{
    CEGUI::Window* under = Gui().getWindowContainingMouse();
    if (under != nullptr && (under == window || under->isAncestor(window)) &&
        isButtonHovering(under))
        setButtonHover(under, false);
}

void showMouseCursor(bool show)
{
    if (show)
        Gui().getMouseCursor().show();
    else
        Gui().getMouseCursor().hide();
}

bool isMouseCursorVisible()
{
    return Gui().getMouseCursor().isVisible();
}

CEGUI::Window* windowContainingMouse()
{
    return Gui().getWindowContainingMouse();
}

// Steps may be negative. From 0.75 with a click step of 0.25, two steps make 1.25, which a maximum
// of 1 cuts to 1.
void stepSlider(CEGUI::Slider* slider, int steps)
{
    const float value =
        slider->getCurrentValue() + static_cast<float>(steps) * slider->getClickStep();
    slider->setCurrentValue(std::clamp(value, 0.0f, slider->getMaxValue()));
}

CEGUI::Window* createKeyHighlight(CEGUI::Window* parent)
{
    CEGUI::Window* highlight = CEGUI::WindowManager::getSingleton().createWindow(
        RenaiSkinManager::GetSingleton()->mySkinName + "/StaticImage", "keyhighlight");
    highlight->setID(0xFFFFFFFFu);
    parent->addChild(highlight);
    highlight->setProperty("Image", "tavoni/White");
    highlight->setProperty("ImageColours", theHighlightColours);
    // The tint lies around a control, so without this it would catch the pointer and the control
    // would no longer be the window containing the mouse.
    highlight->setMousePassThroughEnabled(true);
    highlight->setVisible(false);
    return highlight;
}

// Both areas are in screen pixels, so their difference is the place inside the parent. A target at
// left 110 and 50 wide, in content starting at 100, puts the tint at 7 with width 56. These are
// fixed offsets: if the target moves, this has to be called again.
void highlightAround(CEGUI::Window* highlight, const CEGUI::Window* target)
{
    const CEGUI::Rectf area = target->getUnclippedOuterRect().get();
    const CEGUI::Rectf content = highlight->getParent()->getChildContentArea(false).get();
    highlight->setPosition(
        CEGUI::UVector2(CEGUI::UDim(0.0f, area.left() - content.left() - theHighlightMargin),
                        CEGUI::UDim(0.0f, area.top() - content.top() - theHighlightMargin)));
    highlight->setSize(
        CEGUI::USize(CEGUI::UDim(0.0f, area.getWidth() + 2.0f * theHighlightMargin),
                     CEGUI::UDim(0.0f, area.getHeight() + 2.0f * theHighlightMargin)));
    highlight->setVisible(true);
}

// ---------------------------------------------------------------------------------------------

RenaiWidgetFrame::RenaiWidgetFrame(CEGUI::Window* window) : myWindow(window)
{
    Frames().push_back(this);
}

// Subscribers may be bound to this frame, so they are disconnected before it goes. Leaving the
// list is how PointerTakesOver notices a frame that ended during its loop.
RenaiWidgetFrame::~RenaiWidgetFrame()
{
    DisconnectAll();
    std::vector<RenaiWidgetFrame*>& frames = Frames();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
}

void RenaiWidgetFrame::PointerTakesOver()
{
    // A hand-back fires events whose handlers may end frames: each is looked up again.
    const std::vector<RenaiWidgetFrame*> frames = Frames();
    for (RenaiWidgetFrame* frame : frames)
    {
        const std::vector<RenaiWidgetFrame*>& alive = Frames();
        // The lookup comes first in the condition: a pointer from the copied list may belong to a
        // frame that is gone, and must not be followed until it is found among the living.
        if (std::find(alive.begin(), alive.end(), frame) != alive.end() &&
            (frame->myKeyWindow != nullptr || frame->myLitWindow != nullptr))
            frame->HandleMouseMove();
    }
    showMouseCursor(true);
}

// Moving the pointer makes the toolkit raise enter events, perhaps while the cursor is still
// hidden. The flag lets EnterLights accept them; then the frames give up their key state.
void RenaiWidgetFrame::MovePointer(float x, float y)
{
    thePointerMoving = true;
    Gui().injectMousePosition(x, y);
    thePointerMoving = false;
    PointerTakesOver();
}

// Tells a handler whether an enter event may light its window. With the cursor hidden, a window
// that comes to lie under the resting pointer also gets an enter event, and that one must not take
// the light from the keys.
bool RenaiWidgetFrame::EnterLights()
{
    return isMouseCursorVisible() || theFramesFiring > 0 || thePointerMoving;
}

// Puts out a control that the pointer lit while the keys stand on another one of the same frame.
// The keys' own window is left as it is.
void RenaiWidgetFrame::KeysKeepTheirPlace()
{
    CEGUI::Window* mouse = windowContainingMouse();
    for (RenaiWidgetFrame* frame : Frames())
    {
        CEGUI::Window* keys =
            frame->myKeyWindow != nullptr ? frame->myKeyWindow : frame->myLitWindow;
        CEGUI::Window* under = frame->myFocus.partOf ? frame->myFocus.partOf(mouse) : mouse;
        if (keys == nullptr || under == keys || !frame->TakesPart(under))
            continue;
        if (frame->myFocus.look)
            frame->myFocus.look(under, false);
        fireMouseEvent(under, CEGUI::Window::EventMouseLeavesSurface);
    }
}

// The first frame that accepts the window takes the keys; myFocus.receives, where set, replaces
// TakesPart as the test. When no frame accepts, the window gets the enter event and no frame
// records it.
void RenaiWidgetFrame::HandKeysTo(CEGUI::Window* window)
{
    for (RenaiWidgetFrame* frame : Frames())
    {
        if (frame->myFocus.receives ? frame->myFocus.receives(window) : frame->TakesPart(window))
        {
            fireMouseEvent(window, CEGUI::Window::EventMouseEntersSurface);
            // Lit as a key move lights it: the pointer may have taken the look since.
            if (frame->myFocus.look)
                frame->myFocus.look(window, true);
            frame->SetKeyWindow(window);
            return;
        }
    }
    fireMouseEvent(window, CEGUI::Window::EventMouseEntersSurface);
}

void RenaiWidgetFrame::HandKeysBack(CEGUI::Window*, void* window)
{
    auto* opener = static_cast<CEGUI::Window*>(window);
    // The opener may have been destroyed since its pointer was stored, so isAlive comes before
    // takesKeys, which calls methods on it.
    if (!CEGUI::WindowManager::getSingleton().isAlive(opener) || !takesKeys(opener))
        return;
    HandKeysTo(opener);
    opener->activate();
}

// Finds a frame's key or lit window that is the given window or lies inside it, or null. Stored
// pointers can outlast their windows, hence the isAlive test before any call on them.
CEGUI::Window* RenaiWidgetFrame::KeyWindowWithin(const CEGUI::Window* window)
{
    if (window == nullptr)
        return nullptr;
    for (const RenaiWidgetFrame* frame : Frames())
    {
        for (CEGUI::Window* keys : {frame->myKeyWindow, frame->myLitWindow})
        {
            if (keys != nullptr && CEGUI::WindowManager::getSingleton().isAlive(keys) &&
                (keys == window || keys->isAncestor(window)))
                return keys;
        }
    }
    return nullptr;
}

void RenaiWidgetFrame::DisconnectAll()
{
    // Dropping a toolkit connection doesn't unsubscribe it, so clearing the list alone would leave
    // the handlers attached.
    for (CEGUI::Event::Connection& connection : myConnections)
        connection->disconnect();
    myConnections.clear();
}

void RenaiWidgetFrame::Connect(CEGUI::Window* window, const CEGUI::String& event,
                               const CEGUI::Event::Subscriber& subscriber)
{
    myConnections.push_back(window->subscribeEvent(event, subscriber));
}

CEGUI::Window* RenaiWidgetFrame::Find(const char* path) const
{
    CEGUI::Window* window = findWindow(myWindow, path);
    if (window == nullptr)
        RenaiLogger::GetSingleton()->Fatal("The window %s lacks %s.", myWindow->getName().c_str(),
                                           path);
    return window;
}

void RenaiWidgetFrame::HandleKey(unsigned key, CEGUI::Window* current)
{
    // Shift or Control alone changes nothing: the key they come with does. Escape opens the quit
    // box (or closes a panel) as it comes up: the keys keep their place under the box.
    if (isModifierKey(key) || key == RENAI_KEY_ESCAPE)
        return;
    // Every press counts: a quick second key goes on from where the first one took the keys.
    current = KeysFrom(current);
    myKeyWindow = current;
    // Keys act on no window that is hidden, going away or under another modal window.
    CEGUI::Window* from = TakesPart(current) && takesKeys(current) ? current : nullptr;
    if (isReturnKey(key))
    {
        // With pressesAny, Return goes to the current window even if this frame has no part in it;
        // takesKeys still has to agree.
        CEGUI::Window* pressed = myFocus.pressesAny ? current : from;
        if (pressed != nullptr && myFocus.press && takesKeys(pressed))
            myFocus.press(pressed);
    }
    else if (isNavigationKey(key) || (key == RENAI_KEY_TAB && myFocus.tabWalks))
    {
        CEGUI::Window* next = myFocus.move ? myFocus.move(from, key) : nullptr;
        if (next != nullptr && takesKeys(next))
        {
            if (myFocus.look)
                myFocus.look(current, false);
            // When a move clicks, the next window is pressed instead of hovered: the old one gets
            // its leave event and nothing counts as lit, so KeysFrom then trusts the caller's
            // window.
            HoverMove(current, myFocus.moveClicks ? nullptr : next);
            myLitWindow = myFocus.moveClicks ? nullptr : next;
            if (myFocus.moveClicks)
                pressAsClick(next);
            else if (myFocus.look)
                myFocus.look(next, true);
            if (key == RENAI_KEY_TAB)
                next->activate();
            myKeyWindow = next;
        }
    }
    else
    {
        // Another key ends the keys' hold but keeps myLitWindow, so a later mouse move still finds
        // the light to put out.
        myKeyWindow = nullptr;
    }
    if (myKeyWindow != nullptr)
        showMouseCursor(false);
}

// If the caller still passes A after a first Down lit B, a second Down starts from B and not from
// A again.
CEGUI::Window* RenaiWidgetFrame::KeysFrom(CEGUI::Window* current) const
{
    // Only while the keys' last act was to light that window: after a key that ended keyboard
    // mode, or one taken where the activation was, keys act where they are.
    if (myKeyWindow == nullptr || myKeyWindow != myLitWindow)
        return current;
    if (TakesPart(myLitWindow) && takesKeys(myLitWindow))
        return myLitWindow;
    return current;
}

void RenaiWidgetFrame::HandleMouseMove()
{
    if (myKeyWindow != nullptr || myLitWindow != nullptr)
    {
        // Comes before the enter event below, so the old light is out and both pointers are null
        // when the new window's handlers run. Once they are null, further moves just show the
        // cursor.
        EndKeyboard();
        CEGUI::Window* under = windowContainingMouse();
        if (myFocus.partOf)
            under = myFocus.partOf(under);
        if (myFocus.handBack)
            myFocus.handBack(under);
        else if (TakesPart(under))
            fireMouseEvent(under, CEGUI::Window::EventMouseEntersSurface);
    }
    showMouseCursor(true);
}

void RenaiWidgetFrame::EndKeyboard()
{
    // The lit window may have gone since (a panel's buttons are made anew).
    CEGUI::Window* window = myKeyWindow != nullptr ? myKeyWindow : myLitWindow;
    if (window != nullptr && CEGUI::WindowManager::getSingleton().isAlive(window) &&
        (myFocus.leavesAny || TakesPart(window)))
    {
        if (myFocus.look)
            myFocus.look(window, false);
        fireMouseEvent(window, CEGUI::Window::EventMouseLeavesSurface);
    }
    // Cleared even when no leave event was fired, so the pointer to a destroyed window isn't kept.
    myKeyWindow = myLitWindow = nullptr;
}

// The returned function keeps the pointer, not a copy: the column must outlive it, and later
// changes to the list are seen.
std::function<CEGUI::Window*(CEGUI::Window*, unsigned)> RenaiWidgetFrame::ColumnMove(
    const std::vector<CEGUI::Window*>* column)
{
    return [column](CEGUI::Window* from, unsigned key) -> CEGUI::Window* {
        const int count = static_cast<int>(column->size());
        if (count == 0)
            return nullptr;
        const auto at = std::find(column->begin(), column->end(), from);
        // In a column of three, Down from the last wraps to (2 + 1) % 3 = 0. A window outside the
        // column has index -1, so Down gives the first, while Up gives null and the keys stay.
        // With no window at all, Up gives the last.
        const int index = at == column->end() ? -1 : static_cast<int>(at - column->begin());
        if (key == RENAI_KEY_DOWN)
            return (*column)[static_cast<size_t>(from == nullptr ? 0 : (index + 1) % count)];
        if (key == RENAI_KEY_UP)
        {
            if (from == nullptr || index == 0)
                return column->back();
            return index > 0 ? (*column)[static_cast<size_t>(index - 1)] : nullptr;
        }
        return nullptr;
    };
}

void RenaiWidgetFrame::PressEnabled(CEGUI::Window* window)
{
    // pressAsClick would still send the release event to a disabled window, so that is ruled out
    // here.
    if (!window->isEffectiveDisabled() && takesKeys(window))
        pressAsClick(window);
}

// Leave comes before enter, so a leave handler can't undo what the new window's enter handler lit.
// Null skips its half.
void RenaiWidgetFrame::HoverMove(CEGUI::Window* from, CEGUI::Window* to)
{
    if (from != nullptr)
        fireMouseEvent(from, CEGUI::Window::EventMouseLeavesSurface);
    if (to != nullptr)
        fireMouseEvent(to, CEGUI::Window::EventMouseEntersSurface);
}

// The target size is the remembered one times factor: a width of 0.2 with factor 1.1 grows to
// 0.22, and factor 1 asks for the remembered size itself. Factors above 1 take a different easing
// from the rest.
void RenaiWidgetFrame::Grow(CEGUI::Window* window, float factor, int ticks, bool lockEngine,
                            RenaiWidgetMover::CallbackFunction callback, bool atStart)
{
    auto* grower = new RenaiWidgetMoverGrower(window, getRememberedRelativeWidth(window) * factor,
                                              getRememberedRelativeHeight(window) * factor, ticks,
                                              0, lockEngine);
    grower->SetEasingFunction(factor > 1.0f
                                  ? &RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceExtreme
                                  : &RenaiWidgetMover::EasingFunctionInOutQuinticEndBounce);
    if (callback != nullptr)
    {
        if (atStart)
            grower->RegisterBeginCallback(callback, window, nullptr);
        else
            grower->RegisterEndCallback(callback, window, nullptr);
    }
    RenaiWidgetMoverManager::GetSingleton()->Add(grower, window, true);
}

void RenaiWidgetFrame::FadeIn(RenaiWidgetMoverComposite* composite, CEGUI::Window* window,
                              float alpha, int ticks, bool lockEngine)
{
    composite->AddMover(new RenaiWidgetMoverFader(window, alpha, ticks, 0, lockEngine));
    // Shown at the start, because a fade on a hidden window would not be seen. The caller still
    // has to start the composite.
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, window, nullptr);
}

void RenaiWidgetFrame::FadeOut(RenaiWidgetMoverComposite* composite, CEGUI::Window* window,
                               float alpha, int ticks, bool lockEngine)
{
    composite->AddMover(new RenaiWidgetMoverFader(window, alpha, ticks, 0, lockEngine));
    // Hidden at the end, since hiding earlier would cut the fade short. The callback belongs to
    // the composite and not to the fader, so it goes with the end of the whole group.
    composite->RegisterEndCallback(&RenaiWidgetMover::HideWindow, window, nullptr);
}
