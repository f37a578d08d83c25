// The frame the calendar, the town map and the phone book share: a full-screen frame of the main
// window's layout holding a body panel and a detail card (the popup), the shared button bar with
// Detail and Close moved into whichever frame opens, the zoom in from and out into a thumbnail
// (the panel button that opened it), the popup's slide and the keyboard's current window. Each
// widget owns one and adds its own content; the windows belong to the main window's layout.
#pragma once

#include "Main/widgetframe.h"

#include <functional>
#include <vector>

struct RenaiRect
{
    float x = 0, y = 0, width = 0, height = 0;
    float CentreX() const { return x + width / 2; }
    float CentreY() const { return y + height / 2; }
};

class RenaiWidgetPopupFrame : public RenaiWidgetFrame
{
public:
    // Finds the panel button the frame zooms from; null when there is none (then the last
    // thumbnail stays).
    using ThumbnailSource = std::function<CEGUI::Window*()>;

    static constexpr int theZoomTicks = 22;
    static constexpr int theSlideTicks = 22;
    static constexpr int theBarGrowTicks = 10;

    // root: the main window's root; frame and body: names below root and below the frame.
    // collapsedSize: the body's size when zoomed out; openGap: the gap between the body's right
    // edge and the popup's left edge while the popup is open.
    RenaiWidgetPopupFrame(CEGUI::Window* root, const char* frameName, const char* bodyName,
                          float collapsedSize, float openGap);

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

    CEGUI::Window* GetFrame() const { return myWindow; }
    CEGUI::Window* GetBody() const { return myBody; }
    CEGUI::Window* GetPopup() const { return myPopup; }
    CEGUI::Window* GetBar() const { return myBar; }
    CEGUI::Window* GetDetailButton() const { return myDetail; }
    CEGUI::Window* GetCloseButton() const { return myClose; }
    const RenaiRect& GetArea() const { return myArea; }
    const RenaiRect& GetPopupArea() const { return myPopupArea; }
    const RenaiRect& GetThumbnail() const { return myThumbnail; }
    float GetOpenX() const;

    // The keyboard's current window: where the keys go on from (KeysFrom), else the frame's
    // active child, else fallback.
    CEGUI::Window* CurrentKeyWindow(CEGUI::Window* fallback);

    // The shared bar's hover, whichever frame holds the bar: Detail and Close grow while
    // hovered, and an arrow or Return takes the hover off the one hovered. One of the three frames connects it, for the bar is
    // one.
    void ConnectBarHover();

private:
    static void ActivateKeyWindow(void* frame, void* extra);
    bool HandleDetail(const CEGUI::EventArgs& args);
    bool HandleClose(const CEGUI::EventArgs& args);
    bool HandleBarEnter(const CEGUI::EventArgs& args);
    bool HandleBarLeave(const CEGUI::EventArgs& args);
    bool HandleBarKey(const CEGUI::EventArgs& args);

    CEGUI::Window* myBody;    // in the layout
    CEGUI::Window* myPopup;   // in the layout
    CEGUI::Window* myBar;     // in the layout, shared by the three frames
    CEGUI::Window* myDetail;  // in the layout
    CEGUI::Window* myClose;   // in the layout
    float myCollapsedSize;
    float myOpenGap;
    RenaiRect myArea;
    RenaiRect myPopupArea;
    RenaiRect myThumbnail;
    bool myFixedThumbnail = false;
    ThumbnailSource myThumbnailSource;
    std::function<void()> myDetailAction;
    std::function<void()> myCloseAction;
};
