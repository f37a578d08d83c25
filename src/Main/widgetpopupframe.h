// The frame the calendar, the town map and the phone book share: a full-screen frame of the main
// window's layout holding a body panel and a detail card (the popup), the shared button bar with
// Detail and Close moved into whichever frame opens, the zoom in from and out into a thumbnail
// (the panel button that opened it), the popup's slide and the keyboard's current window. Each
// widget owns one and adds its own content; the windows belong to the main window's layout.
#pragma once

#include "Main/widgetmover.h"

#include <CEGUI/Event.h>
#include <CEGUI/String.h>

#include <functional>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI
class RenaiWidgetMoverComposite;

// Synthetic mouse events at a window, as the toolkit would send them: the cursor's position, the
// left button. Subscribers only run; the window's own state does not change.
void fireMouseEvent(CEGUI::Window* window, const CEGUI::String& event, int clickCount = 1);
// Sets a button's hover look and activates or deactivates it, as a real hover would.
void setButtonHover(CEGUI::Window* button, bool hovering);
bool isButtonHovering(const CEGUI::Window* button);
void showMouseCursor(bool show);
bool isMouseCursorVisible();
// The deepest window under the mouse cursor, or null.
CEGUI::Window* windowContainingMouse();

// Key scan codes the three widgets act on.
enum : unsigned
{
    RENAI_KEY_RETURN = 28,
    RENAI_KEY_ENTER = 156,
    RENAI_KEY_UP = 200,
    RENAI_KEY_LEFT = 203,
    RENAI_KEY_RIGHT = 205,
    RENAI_KEY_DOWN = 208
};
bool isNavigationKey(unsigned scanCode);

struct RenaiRect
{
    float x = 0, y = 0, width = 0, height = 0;
    float CentreX() const { return x + width / 2; }
    float CentreY() const { return y + height / 2; }
};

class RenaiWidgetPopupFrame
{
public:
    // Finds the panel button the frame zooms from; null when there is none (then the last
    // thumbnail stays).
    using ThumbnailSource = std::function<CEGUI::Window*()>;

    static constexpr int theZoomTicks = 22;
    static constexpr int theSlideTicks = 22;

    // root: the main window's root; frame and body: names below root and below the frame.
    // collapsedSize: the body's size when zoomed out; openGap: the gap between the body's right
    // edge and the popup's left edge while the popup is open.
    RenaiWidgetPopupFrame(CEGUI::Window* root, const char* frameName, const char* bodyName,
                          float collapsedSize, float openGap);

    // Disconnects the widget's handlers: the windows outlive the widget (they belong to the
    // layout) and fire events while they are destroyed.
    ~RenaiWidgetPopupFrame();
    RenaiWidgetPopupFrame(const RenaiWidgetPopupFrame&) = delete;
    RenaiWidgetPopupFrame& operator=(const RenaiWidgetPopupFrame&) = delete;

    // Subscribes a handler of the widget; disconnected with the frame.
    void Connect(CEGUI::Window* window, const CEGUI::String& event,
                 const CEGUI::Event::Subscriber& subscriber);
    // A window below the frame; a missing one is a fault of the layout and ends the program.
    CEGUI::Window* Find(const char* path) const;
    // Stores the laid-out areas of the body and the popup; called once the widget built its
    // windows.
    void StoreAreas();

    void SetThumbnailSource(ThumbnailSource source) { myThumbnailSource = std::move(source); }
    // A thumbnail of its own: the source then only takes the keyboard back.
    void SetFixedThumbnail(const RenaiRect& rect)
    {
        myThumbnail = rect;
        myFixedThumbnail = true;
    }
    // The source's rectangle in the frame's relative coordinates, when there is a source window;
    // then collapses the body into the thumbnail's centre.
    void Resize2Thumbnail();

    // Moves the shared bar into this frame.
    void AdoptBar();
    // The bar's Detail and Close for this frame: each runs only while the frame is visible
    // (the three frames share the bar), Detail only while the popup is not sliding.
    void ConnectBar(std::function<void()> detail, std::function<void()> close);
    // Collapses the body into the thumbnail and zooms it open; the bar slides up. zoomEnd runs
    // when the body's zoom ends.
    void Maximize(RenaiWidgetMover::CallbackFunction zoomEnd = nullptr, void* zoomEndData = nullptr,
                  bool showBar = false);
    // Zooms the body back into the thumbnail and hides the frame; the bar slides away. With
    // handKeyboard the keyboard continues on the thumbnail's panel button.
    void Minimize(bool animated, bool handKeyboard);

    // The popup parked at the right edge with its laid-out size.
    void ParkPopup();
    bool IsPopupOpen() const;
    bool IsPopupMoving() const;
    // Slides the popup in (or out) and the body aside (or back). showFirst shows the popup at
    // once, else its slide shows it; activateKey activates the key window at the slide's end.
    void SlidePopup(bool open, bool showFirst, bool activateKey);

    bool IsVisible() const;

    CEGUI::Window* GetFrame() const { return myFrame; }
    CEGUI::Window* GetBody() const { return myBody; }
    CEGUI::Window* GetPopup() const { return myPopup; }
    CEGUI::Window* GetBar() const { return myBar; }
    CEGUI::Window* GetDetailButton() const { return myDetail; }
    CEGUI::Window* GetCloseButton() const { return myClose; }
    const RenaiRect& GetArea() const { return myArea; }
    const RenaiRect& GetPopupArea() const { return myPopupArea; }
    const RenaiRect& GetThumbnail() const { return myThumbnail; }
    float GetOpenX() const;

    // The keyboard's current window: the frame's active child, else fallback. Stored as the
    // key window.
    CEGUI::Window* CurrentKeyWindow(CEGUI::Window* fallback);
    CEGUI::Window* GetKeyWindow() const { return myKeyWindow; }
    void SetKeyWindow(CEGUI::Window* window) { myKeyWindow = window; }
    // mouse-leaves at from, mouse-enters at to.
    static void HoverMove(CEGUI::Window* from, CEGUI::Window* to);

private:
    static void ActivateKeyWindow(void* frame, void* extra);
    bool HandleDetail(const CEGUI::EventArgs& args);
    bool HandleClose(const CEGUI::EventArgs& args);

    CEGUI::Window* myFrame;   // in the layout
    CEGUI::Window* myBody;    // in the layout
    CEGUI::Window* myPopup;   // in the layout
    CEGUI::Window* myBar;     // in the layout, shared by the three frames
    CEGUI::Window* myDetail;  // in the layout
    CEGUI::Window* myClose;   // in the layout
    CEGUI::Window* myKeyWindow = nullptr;
    float myCollapsedSize;
    float myOpenGap;
    RenaiRect myArea;
    RenaiRect myPopupArea;
    RenaiRect myThumbnail;
    bool myFixedThumbnail = false;
    ThumbnailSource myThumbnailSource;
    std::function<void()> myDetailAction;
    std::function<void()> myCloseAction;
    std::vector<CEGUI::Event::Connection> myConnections;
};
