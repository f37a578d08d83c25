#include "Main/mainwindowstandins.h"

#include "Main/engine.h"
#include "Main/logger.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <algorithm>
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

RenaiWidgetButtonPanel::RenaiWidgetButtonPanel()
    : RenaiStandInWidget("StandInButtonPanel", 0.0f, 0.0f, 1.0f, 1.0f)
{}

void RenaiWidgetButtonPanel::AddButton(const std::string& name, ButtonCallback callback, void* data,
                                       const std::string&, const std::string& tooltip, int order,
                                       bool rightSide, SerdesActivity*, uint32_t)
{
    if (GetButton(name) != nullptr)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           rightSide ? "Button already exists (right side)."
                                                     : "Button already exists (left side).");
        return;
    }
    CEGUI::Window* window = MakeButton(myWindow, name, name);
    window->setTooltipText(tooltip);
    window->setMousePassThroughEnabled(false);
    window->subscribeEvent(CEGUI::Window::EventMouseClick,
                           CEGUI::Event::Subscriber(&RenaiWidgetButtonPanel::HandleClick, this));
    window->setEnabled(myEnabled);
    myButtons.push_back({window, callback, data, order, rightSide});
    Place();
}

void RenaiWidgetButtonPanel::RemoveButton(const std::string& name)
{
    auto it = std::find_if(myButtons.begin(), myButtons.end(),
                           [&](const Button& b) { return b.window->getName() == name; });
    if (it == myButtons.end())
        return;
    CEGUI::WindowManager::getSingleton().destroyWindow(it->window);
    myButtons.erase(it);
    Place();
}

void RenaiWidgetButtonPanel::EnableButton(const std::string& name)
{
    if (CEGUI::Window* button = GetButton(name))
        button->setUserString("StandInDisabled", "0");
    Enable(false);
}

void RenaiWidgetButtonPanel::DisableButton(const std::string& name)
{
    if (CEGUI::Window* button = GetButton(name))
    {
        button->setUserString("StandInDisabled", "1");
        button->setEnabled(false);
    }
}

void RenaiWidgetButtonPanel::Reset()
{
    for (Button& button : myButtons)
        CEGUI::WindowManager::getSingleton().destroyWindow(button.window);
    myButtons.clear();
}

void RenaiWidgetButtonPanel::Enable(bool)
{
    if (!myEnabled)
        myTrace.push_back("Enable");
    myEnabled = true;
    for (Button& button : myButtons)
        button.window->setEnabled(!button.window->isUserStringDefined("StandInDisabled") ||
                                  button.window->getUserString("StandInDisabled") != "1");
}

void RenaiWidgetButtonPanel::Disable(bool)
{
    if (myEnabled)
        myTrace.push_back("Disable");
    myEnabled = false;
    for (Button& button : myButtons)
        button.window->setEnabled(false);
}

void RenaiWidgetButtonPanel::CascadeIn()
{
    myWindow->setAlpha(1.0f);
}

void RenaiWidgetButtonPanel::CascadeOut()
{
    myWindow->setAlpha(0.0f);
}

void RenaiWidgetButtonPanel::Activate()
{
    myTrace.push_back("Activate");
}

CEGUI::Window* RenaiWidgetButtonPanel::GetButton(const std::string& name) const
{
    for (const Button& button : myButtons)
    {
        if (button.window->getName() == name)
            return button.window;
    }
    return nullptr;
}

bool RenaiWidgetButtonPanel::HandleClick(const CEGUI::EventArgs& args)
{
    CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    for (const Button& button : myButtons)
    {
        if (button.window == window && myEnabled && !window->isDisabled())
        {
            button.callback(button.data);
            break;
        }
    }
    return true;
}

// Activities down the left edge, system buttons down the right, each side by order.
void RenaiWidgetButtonPanel::Place()
{
    for (bool right : {false, true})
    {
        std::vector<Button*> side;
        for (Button& button : myButtons)
        {
            if (button.rightSide == right)
                side.push_back(&button);
        }
        std::stable_sort(side.begin(), side.end(),
                         [](const Button* a, const Button* b) { return a->order < b->order; });
        for (size_t i = 0; i < side.size(); ++i)
            setRelativeArea(side[i]->window, right ? 0.86f : 0.02f,
                            0.12f + 0.075f * static_cast<float>(i), 0.12f, 0.065f);
    }
}

// ---------------------------------------------------------------------------------------------

RenaiWidgetCharGenPanel::RenaiWidgetCharGenPanel(const char* name)
    : RenaiStandInWidget(name, 0.2f, 0.1f, 0.6f, 0.5f)
{}
