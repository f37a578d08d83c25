/*
 * Moves a collapsible window, its side card and the shared button bar between a thumbnail and
 * their open places. StoreAreas records the open areas, and Maximize, Minimize and SlidePopup then
 * build movers towards them or back to the thumbnail, with callbacks that show, hide or activate
 * windows at the start or end. No flag holds the card's state: IsPopupOpen reads it from the
 * card's x position. AdoptBar has to come before Maximize, so that the bar slides within this
 * frame.
 */
#include "Main/widgetpopupframe.h"

#include "Main/logger.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <vector>

namespace {

RenaiWidgetMoverManager* Movers()
{
    return RenaiWidgetMoverManager::GetSingleton();
}

// All areas here are fractions of the parent window, so they hold at any resolution.
RenaiRect RelativeArea(const CEGUI::Window* window)
{
    return {getRelativeXPosition(window), getRelativeYPosition(window), getRelativeWidth(window),
            getRelativeHeight(window)};
}

// A slide of one window's corner, with the seasonal trail, in a composite of its own.
RenaiWidgetMoverComposite* Slide(CEGUI::Window* window, float x, float y, int ticks, bool lock)
{
    auto* composite = new RenaiWidgetMoverComposite(0, lock);
    composite->AddMover(
        new RenaiWidgetMoverLinearCorner(window, x, y, ticks, 0, lock, ticks > 1, nullptr, true));
    return composite;
}

// Grows window to w x h about a centre moving to (cx, cy).
void AddZoom(RenaiWidgetMoverComposite* composite, CEGUI::Window* window, float w, float h,
             float cx, float cy, int ticks, bool lock)
{
    // Two movers work on one window over the same ticks: the first changes the size, the second
    // leads the centre. The linear mover aims at a centre, while the corner mover in Slide aims at
    // the top left.
    composite->AddMover(new RenaiWidgetMoverGrower(window, w, h, ticks, 0, lock));
    composite->AddMover(
        new RenaiWidgetMoverLinear(window, cx, cy, ticks, 0, lock, ticks > 1, nullptr, true));
}

}  // namespace

// Each window is checked before anything is looked up inside it. The bar is searched from the root
// and not from the frame, because it is shared and AdoptBar moves it from one parent to another.
RenaiWidgetPopupFrame::RenaiWidgetPopupFrame(CEGUI::Window* root, const char* frameName,
                                             const char* bodyName, float collapsedSize,
                                             float openGap)
    : RenaiWidgetFrame(findWindow(root, frameName)),
      myCollapsedSize(collapsedSize),
      myOpenGap(openGap)
{
    RenaiLogger* log = RenaiLogger::GetSingleton();
    if (myWindow == nullptr)
        log->Fatal("The main window's layout lacks the window %s.", frameName);
    myBody = Find(bodyName);
    myPopup = Find("popup");
    myBar = findWindow(root, "buttonbar");
    if (myBar == nullptr)
        log->Fatal("The main window's layout lacks the window buttonbar.");
    myDetail = findWindow(myBar, "detail");
    myClose = findWindow(myBar, "close");
    if (myDetail == nullptr || myClose == nullptr)
        log->Fatal("The button bar lacks its detail or close button.");
}

// Must run while body and card still have their open areas. Everything that opens or slides them
// later aims at these two records.
void RenaiWidgetPopupFrame::StoreAreas()
{
    myArea = RelativeArea(myBody);
    myPopupArea = RelativeArea(myPopup);
}

// Places the body left of the open card with the gap between them: a card at 0.6, a body 0.5 wide
// and a gap of 0.01 give 0.09.
float RenaiWidgetPopupFrame::GetOpenX() const
{
    return myPopupArea.x - myArea.width - myOpenGap;
}

void RenaiWidgetPopupFrame::Resize2Thumbnail()
{
    // With a fixed thumbnail the source is not asked, and myThumbnail keeps its value.
    CEGUI::Window* source =
        (myThumbnailSource && !myFixedThumbnail) ? myThumbnailSource() : nullptr;
    if (source != nullptr)
    {
        const CEGUI::Rectf button = source->getUnclippedOuterRect().get();
        const CEGUI::Rectf frame = myWindow->getUnclippedOuterRect().get();
        const float w = frame.getWidth(), h = frame.getHeight();
        // Turns pixels into fractions of the frame: a button at 900 in a frame that starts at 100
        // and is 1000 wide gets x = 0.8. A frame without size would mean dividing by zero, so the
        // former thumbnail stays.
        if (w > 0 && h > 0)
            myThumbnail = {(button.left() - frame.left()) / w, (button.top() - frame.top()) / h,
                           button.getWidth() / w, button.getHeight() / h};
    }
    setRelativeSize(myBody, myCollapsedSize, myCollapsedSize);
    // Half the size comes off to centre the body on the thumbnail: centre 0.9 and size 0.01 give
    // the corner 0.895.
    setRelativePosition(myBody, myThumbnail.CentreX() - myCollapsedSize / 2,
                        myThumbnail.CentreY() - myCollapsedSize / 2);
}

void RenaiWidgetPopupFrame::AdoptBar()
{
    // A window has one parent at a time, and the bar's position is relative to it. Without this
    // step the slides of Maximize would move the bar inside another frame.
    if (myBar->getParent() != myWindow)
    {
        if (myBar->getParent() != nullptr)
            myBar->getParent()->removeChild(myBar);
        myWindow->addChild(myBar);
    }
}

// Both actions must hold a function, as the handlers call them without a test and an empty
// std::function throws.
void RenaiWidgetPopupFrame::ConnectBar(std::function<void()> detail, std::function<void()> close)
{
    myDetailAction = std::move(detail);
    myCloseAction = std::move(close);
    Connect(myDetail, CEGUI::Window::EventMouseButtonUp,
            CEGUI::Event::Subscriber(&RenaiWidgetPopupFrame::HandleDetail, this));
    Connect(myClose, CEGUI::Window::EventMouseButtonUp,
            CEGUI::Event::Subscriber(&RenaiWidgetPopupFrame::HandleClose, this));
}

bool RenaiWidgetPopupFrame::HandleDetail(const CEGUI::EventArgs&)
{
    // The handlers stay subscribed wherever the bar is, so the visibility test keeps a hidden
    // frame from answering for the one on screen. The second test keeps a slide from being
    // reversed halfway.
    if (IsVisible() && !IsPopupMoving())
        myDetailAction();
    return true;
}

bool RenaiWidgetPopupFrame::HandleClose(const CEGUI::EventArgs&)
{
    // Unlike the detail button, closing is allowed while the card moves.
    if (IsVisible())
        myCloseAction();
    return true;
}

void RenaiWidgetPopupFrame::Maximize(RenaiWidgetMover::CallbackFunction zoomEnd, void* zoomEndData,
                                     bool showBar)
{
    // Comes first so that the zoom starts from where the thumbnail is now, not where it was at the
    // last opening.
    Resize2Thumbnail();
    myWindow->moveToFront();

    auto* zoom = new RenaiWidgetMoverComposite(0, true);
    AddZoom(zoom, myBody, myArea.width, myArea.height, myArea.CentreX(), myArea.CentreY(),
            theZoomTicks, true);
    // The window is shown when the zoom begins and not before, so it does not appear ahead of its
    // movers.
    zoom->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
    if (zoomEnd != nullptr)
        zoom->RegisterEndCallback(zoomEnd, zoomEndData, nullptr);
    Movers()->Add(zoom, nullptr, false);

    RenaiWidgetMoverComposite* bar = Slide(myBar, getRelativeXPosition(myBar),
                                           1.0f - getRelativeHeight(myBar), theZoomTicks, true);
    if (showBar)
        bar->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myBar, nullptr);
    // The body becomes active when the bar has arrived, which lets key presses reach the frame.
    bar->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myBody, nullptr);
    Movers()->Add(bar, nullptr, false);
}

// Shrinks body and card to the thumbnail and puts the bar below the frame. Hiding waits for the
// end callbacks when animated, since a window hidden at the start would show no zoom.
void RenaiWidgetPopupFrame::Minimize(bool animated, bool handKeyboard)
{
    if (!animated)
    {
        // At once, without movers: an opening that follows at once must not be undone by them.
        setRelativeArea(myBody, myThumbnail.CentreX() - myCollapsedSize / 2,
                        myThumbnail.CentreY() - myCollapsedSize / 2, myCollapsedSize,
                        myCollapsedSize);
        myWindow->hide();
        if (IsPopupOpen())
        {
            setRelativeArea(myPopup, myThumbnail.CentreX(), myThumbnail.CentreY(), 0, 0);
            myPopup->hide();
        }
        setRelativeYPosition(myBar, 1.0f + getRelativeHeight(myBar));
        return;
    }
    const int ticks = theZoomTicks;
    auto* zoom = new RenaiWidgetMoverComposite(0, true);
    AddZoom(zoom, myBody, myCollapsedSize, myCollapsedSize, myThumbnail.CentreX(),
            myThumbnail.CentreY(), ticks, true);
    zoom->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myWindow, nullptr);
    Movers()->Add(zoom, nullptr, false);

    if (IsPopupOpen())
    {
        // The card has its own composite because it hides itself at the end, apart from the frame.
        auto* popup = new RenaiWidgetMoverComposite(0, true);
        AddZoom(popup, myPopup, 0, 0, myThumbnail.CentreX(), myThumbnail.CentreY(), ticks, true);
        popup->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myPopup, nullptr);
        Movers()->Add(popup, myPopup, true);
    }

    RenaiWidgetMoverComposite* bar =
        Slide(myBar, getRelativeXPosition(myBar), 1.0f + getRelativeHeight(myBar), ticks, true);
    // The keys lead while the cursor is hidden (a move or press of the pointer shows it): Space
    // hands them back, a right click does not. The frame's own key window tells nothing here, as
    // Space ends it before the close.
    if (handKeyboard && !isMouseCursorVisible())
    {
        // Asked even when the thumbnail is fixed: that setting concerns the place, while this is
        // about who gets the keys.
        CEGUI::Window* button = myThumbnailSource ? myThumbnailSource() : nullptr;
        if (button != nullptr)
        {
            // The frame lets go of its key and lit windows before the button takes over. The
            // activation waits for the bar's end callback.
            myKeyWindow = myLitWindow = nullptr;
            HandKeysTo(button);
            bar->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, button, nullptr);
        }
    }
    Movers()->Add(bar, nullptr, false);
}

// Puts the card at full size just beyond the right edge, the closed state by IsPopupOpen's
// measure. It also repairs the zero size and the x that Minimize leaves.
void RenaiWidgetPopupFrame::ParkPopup()
{
    setRelativeArea(myPopup, 1.0f, myPopupArea.y, myPopupArea.width, myPopupArea.height);
}

bool RenaiWidgetPopupFrame::IsPopupOpen() const
{
    // Exactly 1.0 is closed and anything to the left is open, so a card in mid-slide counts as
    // open. Callers that care ask IsPopupMoving too.
    return getRelativeXPosition(myPopup) < 1.0f;
}

bool RenaiWidgetPopupFrame::IsPopupMoving() const
{
    return Movers()->IsMoving(myPopup);
}

// Moves card and body together over the same ticks. Opening sends the body to GetOpenX to make
// room; closing returns it to its stored x. Both keep their height.
void RenaiWidgetPopupFrame::SlidePopup(bool open, bool showFirst, bool activateKey)
{
    RenaiWidgetMoverComposite* popup =
        Slide(myPopup, open ? myPopupArea.x : 1.0f, myPopupArea.y, theSlideTicks, true);
    if (open)
    {
        if (showFirst)
            myPopup->show();
        else
            popup->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myPopup, nullptr);
    }
    else
    {
        // Hidden only on arrival, so the card stays in view while it slides out.
        popup->RegisterEndCallback(&RenaiWidgetMover::HideWindow, myPopup, nullptr);
    }
    Movers()->Add(popup, myPopup, true);

    RenaiWidgetMoverComposite* body =
        Slide(myBody, open ? GetOpenX() : myArea.x, myArea.y, theSlideTicks, true);
    // The popup's end callback may be taken by its hiding; the body's slide ends on the same tick.
    if (activateKey)
        body->RegisterEndCallback(&RenaiWidgetPopupFrame::ActivateKeyWindow, this, nullptr);
    Movers()->Add(body, myBody, true);
}

void RenaiWidgetPopupFrame::ActivateKeyWindow(void* frame, void*)
{
    auto* self = static_cast<RenaiWidgetPopupFrame*>(frame);
    // There may be no key window, for instance when the mouse is in use.
    if (self->myKeyWindow != nullptr)
        self->myKeyWindow->activate();
}

bool RenaiWidgetPopupFrame::IsVisible() const
{
    return myWindow->isVisible();
}

CEGUI::Window* RenaiWidgetPopupFrame::CurrentKeyWindow(CEGUI::Window* fallback)
{
    CEGUI::Window* active = myWindow->getActiveChild();
    // CEGUI returns the window itself when it is active but none of its children is, so that case
    // takes the fallback as null does.
    return KeysFrom(active != nullptr && active != myWindow ? active : fallback);
}

void RenaiWidgetPopupFrame::ConnectBarHover()
{
    for (CEGUI::Window* button : {myDetail, myClose})
    {
        Connect(button, CEGUI::Window::EventMouseEntersSurface,
                &RenaiWidgetPopupFrame::HandleBarEnter, this);
        Connect(button, CEGUI::Window::EventMouseLeavesSurface,
                &RenaiWidgetPopupFrame::HandleBarLeave, this);
        Connect(button, CEGUI::Window::EventKeyDown, &RenaiWidgetPopupFrame::HandleBarKey, this);
        rememberArea(button);
    }
}

bool RenaiWidgetPopupFrame::HandleBarEnter(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // HandleBarLeave is the counterpart and goes back to 1.0 in the same number of ticks.
    Grow(button, 1.2f, theBarGrowTicks, false, &RenaiWidgetMover::SetUserDataNull);
    setButtonHover(button, true);
    return true;
}

bool RenaiWidgetPopupFrame::HandleBarLeave(const CEGUI::EventArgs& args)
{
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    Grow(button, 1.0f, theBarGrowTicks, false, &RenaiWidgetMover::SetUserDataNull);
    setButtonHover(button, false);
    return true;
}

bool RenaiWidgetPopupFrame::HandleBarKey(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    // A key does not move the pointer, so no leave event would come by itself; firing one lets
    // HandleBarLeave shrink and unlight the button as the keys take over.
    if (isNavigationKey(key.scancode) && isButtonHovering(key.window))
        fireMouseEvent(key.window, CEGUI::Window::EventMouseLeavesSurface);
    return false;  // the key travels on
}
