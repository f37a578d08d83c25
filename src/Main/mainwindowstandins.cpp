/*
 * Builds bare CEGUI windows that take show, hide and key calls in place of full widgets. The base
 * class creates its window hidden and lets the mouse through; the pop-up turns that off and adds a
 * caption and a close button. A click on the button ends in Hide, as does a direct call, so the
 * busy hold and the callback are settled in one place. SetSelection has to come before Show for
 * the hold to be taken.
 */
#include "Main/mainwindowstandins.h"

#include "Main/engine.h"
#include "Main/logger.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

namespace {

CEGUI::Window* MakeWindow(const char* type, const std::string& name)
{
    return CEGUI::WindowManager::getSingleton().createWindow(type, name);
}

CEGUI::Window* MakeButton(CEGUI::Window* parent, const std::string& name, const std::string& text)
{
    CEGUI::Window* button = MakeWindow("tavoni/Button", name);
    setUserText(button, text);
    parent->addChild(button);
    return button;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

RenaiStandInWidget::RenaiStandInWidget(const char* name, float x, float y, float w, float h)
    : myWindow(MakeWindow("DefaultWindow", name))
{
    setRelativeArea(myWindow, x, y, w, h);
    myWindow->setVisible(false);
    myWindow->setMousePassThroughEnabled(true);
}

RenaiStandInWidget::~RenaiStandInWidget()
{
    // Detached first, so that the parent keeps no child pointer to a destroyed window.
    if (CEGUI::Window* parent = myWindow->getParent())
        parent->removeChild(myWindow);
    CEGUI::WindowManager::getSingleton().destroyWindow(myWindow);
}

void RenaiStandInWidget::Show()
{
    myWindow->setVisible(true);
}

void RenaiStandInWidget::Hide()
{
    myWindow->setVisible(false);
}

bool RenaiStandInWidget::IsVisible() const
{
    return myWindow->isVisible();
}

// The cast is unchecked, so args must really be a KeyEventArgs. Handlers get a copy that names
// this window, and whether they handled it is not passed back to the caller.
void RenaiStandInWidget::Notify(const CEGUI::EventArgs& args)
{
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    CEGUI::KeyEventArgs copy(myWindow);
    copy.scancode = key.scancode;
    copy.sysKeys = key.sysKeys;
    copy.codepoint = key.codepoint;
    myTrace.push_back("Notify " + std::to_string(static_cast<int>(key.scancode)));
    myWindow->fireEvent(CEGUI::Window::EventKeyDown, copy, CEGUI::Window::EventNamespace);
}

// ---------------------------------------------------------------------------------------------

RenaiStandInPopup::RenaiStandInPopup(const char* name, const char* title)
    : RenaiStandInWidget(name, 0.25f, 0.2f, 0.5f, 0.5f)
{
    myWindow->setMousePassThroughEnabled(false);
    CEGUI::Window* caption = MakeWindow("tavoni/StaticText", "title");
    setRelativeArea(caption, 0.0f, 0.0f, 1.0f, 0.8f);
    setUserText(caption, title);
    myWindow->addChild(caption);
    CEGUI::Window* close = MakeButton(myWindow, "close", "Close");
    setRelativeArea(close, 0.35f, 0.82f, 0.3f, 0.15f);
    close->subscribeEvent(CEGUI::Window::EventMouseClick,
                          CEGUI::Event::Subscriber(&RenaiStandInPopup::HandleClose, this));
}

void RenaiStandInPopup::Show(CloseCallback callback, void* data)
{
    myTrace.push_back(mySelection ? "Show selection" : "Show");
    myCallback = callback;
    myCallbackData = data;
    if (mySelection)
        myBusy.Hold();
    RenaiStandInWidget::Show();
    myWindow->moveToFront();
}

// Visibility is read before the window is hidden, as it decides whether the callback runs: hiding
// a pop-up that is already hidden runs none.
void RenaiStandInPopup::Hide()
{
    const bool wasVisible = IsVisible();
    RenaiStandInWidget::Hide();
    if (mySelection)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Selection closed, nothing picked.");
        mySelection = false;
        myBusy.Release();
    }
    // Cleared before the call, so a callback that hides the pop-up again is not run twice, and one
    // that shows it again keeps the callback it has just set.
    CloseCallback callback = myCallback;
    myCallback = nullptr;
    if (wasVisible && callback != nullptr)
        callback(myCallbackData);
}

void RenaiStandInPopup::SetSelection(bool selection)
{
    mySelection = selection;
}

bool RenaiStandInPopup::HandleClose(const CEGUI::EventArgs&)
{
    Hide();
    return true;
}
