#include "Main/mainwindowstandins.h"

#include "Main/engine.h"
#include "Main/logger.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <cstdio>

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

std::string DateText(EgDate date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d, year %d", date.month, date.day, date.year);
    return text;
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

RenaiWidgetStatBox::RenaiWidgetStatBox()
    : RenaiStandInWidget("StandInStatBox", 0.02f, 0.02f, 0.3f, 0.06f)
{
    CEGUI::Window* date = MakeWindow("tavoni/StaticText", "date");
    setRelativeArea(date, 0.0f, 0.0f, 1.0f, 1.0f);
    myWindow->addChild(date);
}

void RenaiWidgetStatBox::SlideIn(bool)
{
    myWindow->setAlpha(1.0f);
}

void RenaiWidgetStatBox::SlideOut(bool)
{
    myWindow->setAlpha(0.0f);
}

void RenaiWidgetStatBox::ShowChanges(bool show)
{
    myTrace.push_back(show ? "ShowChanges 1" : "ShowChanges 0");
}

void RenaiWidgetStatBox::ShowDate()
{
    myDateShown = true;
    myWindow->getChild("date")->setVisible(true);
}

void RenaiWidgetStatBox::HideDate()
{
    myDateShown = false;
    myWindow->getChild("date")->setVisible(false);
}

void RenaiWidgetStatBox::SetDate(EgDate date)
{
    setUserText(myWindow->getChild("date"), DateText(date));
}

void RenaiWidgetStatBox::SetPeriod(bool inPeriod)
{
    myTrace.push_back(inPeriod ? "SetPeriod 1" : "SetPeriod 0");
}

void RenaiWidgetStatBox::CmdCustom(int code, int op, int)
{
    if (code != 3)
        return;
    if (op == 0)
        Hide();
    else if (op == 1)
    {
        SlideIn(true);
        Show();
    }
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

// ---------------------------------------------------------------------------------------------

RenaiWidgetCharGenPanel::RenaiWidgetCharGenPanel(const char* name)
    : RenaiStandInWidget(name, 0.2f, 0.1f, 0.6f, 0.5f)
{}
