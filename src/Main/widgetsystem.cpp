/*
 * Moves one window between two places: its spot in the layout and a point at the centre of the
 * System button. The constructor wires the items and the key order, reads the layout spot and
 * folds the window away; afterwards Show grows it through Maximize and Hide shrinks it through
 * Minimize. Both flights are movers that run on after the call returns, so showing, hiding and
 * activating happen in their callbacks and not in Show or Hide. The items that leave the game
 * screen close the menu first and then ask the main screen for the next one.
 */
#include "Main/widgetsystem.h"

#include "Main/audiomanager.h"
#include "Main/client.h"
#include "Main/config.h"
#include "Main/engine.h"
#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/screen.h"
#include "Main/screenfile.h"
#include "Main/screenmanager.h"
#include "Main/skinmanager.h"
#include "Main/widgetframe.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovermeta.h"
#include "Main/widgetmoverwindow.h"
#include "Main/widgetsettings.h"
#include "Toolkit/rememberedarea.h"
#include "Toolkit/windowhelpers.h"
#include "Utilities/assertion.h"

#include <CEGUI/CEGUI.h>

namespace {

// Length in ticks of both flights, and of the settings panel's fade-in.
constexpr int theFlightTicks = 22;
// First and last slot asked about when Show decides whether Load can be pressed.
constexpr int theFirstSaveSlot = 0;
constexpr int theLastSaveSlot = 50;

}  // namespace

RenaiWidgetSystem::RenaiWidgetSystem()
{
    using CEGUI::Event;
    using Self = RenaiWidgetSystem;
    myWindow = RenaiLoadSkinLayout("system.layout");
    myFrame.SetWindow(myWindow);
    // Connected through the frame, so that DisconnectAll in the destructor takes it away again.
    myFrame.Connect(myWindow, CEGUI::Window::EventKeyDown, &Self::HandleKey, this);

    myMenu = findWindow(myWindow, "menu");
    if (myMenu == nullptr)
        RenaiLogger::GetSingleton()->Fatal("system.layout has no window menu.");
    // The names must match children of "menu" in the layout; Item ends in Fatal for a name it
    // cannot find.
    const struct
    {
        const char* name;
        bool (Self::*handler)(const CEGUI::EventArgs&);
    } items[] = {{"resumeButton", &Self::HandleResume},
                 {"settingsButton", &Self::HandleSettings},
                 {"quitButton", &Self::HandleQuit},
                 {"saveButton", &Self::HandleSave},
                 {"loadButton", &Self::HandleLoad}};
    // The handlers ignore the event's arguments, so it makes no difference which button was
    // released or who sent the event.
    for (const auto& item : items)
        Item(item.name)->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                                        Event::Subscriber(item.handler, this));

    // Existence is asked first, so a configuration without the key counts as no kiosk.
    RenaiConfig* config = RenaiConfig::GetSingleton();
    if (config->DoesBoolExist("KioskMode") && config->GetBool("KioskMode"))
        Item("settingsButton")->setEnabled(false);

    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    // Walks all children of the menu, not just the five named above, so an extra window in the
    // layout gets hover, sound and a place in the arrow order as well. The order of the children
    // is the order the arrows take, and the ID is the index in it.
    for (size_t i = 0; i < myMenu->getChildCount(); ++i)
    {
        CEGUI::Window* item = myMenu->getChildAtIdx(i);
        item->setID(static_cast<unsigned>(i));
        myItems.push_back(item);
        rememberArea(item);
        item->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                             Event::Subscriber(&Self::HandleButtonEnters, this));
        item->subscribeEvent(CEGUI::Window::EventMouseEntersSurface,
                             Event::Subscriber(&RenaiAudioManager::HandleButtonMouseOver, audio));
        item->subscribeEvent(CEGUI::Window::EventMouseLeavesSurface,
                             Event::Subscriber(&Self::HandleButtonLeaves, this));
        item->subscribeEvent(CEGUI::Window::EventMouseButtonUp,
                             Event::Subscriber(&RenaiAudioManager::HandleButtonDown, audio));
    }
    RenaiWidgetFrame::FocusOrder order;
    order.takesPart = [this](const CEGUI::Window* w) { return IsMenuItem(w); };
    // The move keeps a pointer to myItems, so the vector has to live as long as the focus order;
    // both are members of this object.
    order.move = RenaiWidgetFrame::ColumnMove(&myItems);
    order.press = &RenaiWidgetFrame::PressEnabled;
    myFrame.SetFocusOrder(std::move(order));

    // Read before the first Minimize, which takes the window down to nothing: Maximize grows it
    // back to these four values.
    myLayoutX = getRelativeXPosition(myWindow);
    myLayoutY = getRelativeYPosition(myWindow);
    myLayoutWidth = getRelativeWidth(myWindow);
    myLayoutHeight = getRelativeHeight(myWindow);
    // No button source is set yet, so the thumbnail numbers are still 0 and the window folds into
    // the top left corner. ThumbCleanup then hides it.
    Minimize(false);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiWidgetSystem initialized.");
}

RenaiWidgetSystem::~RenaiWidgetSystem()
{
    // The logger may be gone already when the screen is torn down at exit.
    if (RenaiLogger* log = RenaiLogger::GetSingleton())
        log->Write(RENAI_LOG_INFO, "RenaiWidgetSystem deinitialized.");
    myFrame.DisconnectAll();
    // The window is a child of the main root and may have been destroyed with it, and the window
    // manager itself may be gone, so both are asked before the window is touched.
    if (CEGUI::WindowManager::getSingletonPtr() != nullptr &&
        CEGUI::WindowManager::getSingleton().isAlive(myWindow))
        CEGUI::WindowManager::getSingleton().destroyWindow(myWindow);
}

void RenaiWidgetSystem::SetMainWindow(CEGUI::Window* mainWindow)
{
    myMainWindow = mainWindow;
    mainWindow->addChild(myWindow);
}

CEGUI::Window* RenaiWidgetSystem::Item(const char* name) const
{
    CEGUI::Window* item = findWindow(myMenu, name);
    if (item == nullptr)
        RenaiLogger::GetSingleton()->Fatal("system.layout has no item %s.", name);
    return item;
}

// Asked anew at each use and not kept. Null when no source was set, since calling an empty
// std::function would throw, or when the source finds no button.
CEGUI::Window* RenaiWidgetSystem::SystemButton() const
{
    return mySystemButton ? mySystemButton() : nullptr;
}

bool RenaiWidgetSystem::IsMenuItem(const CEGUI::Window* window) const
{
    // Direct children only: a window inside an item is not an item.
    return window != nullptr && window->getParent() == myMenu;
}

bool RenaiWidgetSystem::IsVisible() const
{
    // Counts the parents too: with the main root hidden the menu is not visible, even if its own
    // flag says so.
    return myWindow->isEffectiveVisible();
}

void RenaiWidgetSystem::Show(CloseCallback closeCallback, void* data)
{
    RenaiWidgetModal::Show(closeCallback, data);
    myMenu->setVisible(true);
    Maximize();
    // Asked at each opening, since a game may have been saved since the last one.
    Item("loadButton")
        ->setEnabled(
            RenaiEngine::GetSingleton()->DoesExistSaveFile(theFirstSaveSlot, theLastSaveSlot));
}

void RenaiWidgetSystem::Hide()
{
    // Only the end of a shrinking flight hides the window, so this returns for a menu that was
    // never opened or has finished closing.
    if (!myWindow->isVisible())
        return;
    if (mySettingsWindow != nullptr && mySettingsWindow->getParent() == myWindow)
        myWindow->removeChild(mySettingsWindow);
    Minimize(true);
    RenaiWidgetModal::Hide();
}

void RenaiWidgetSystem::Notify(const CEGUI::EventArgs& args)
{
    // The arguments must be those of a key event, as the cast is unchecked. The copy is aimed at
    // the menu's window with its handled count cleared, and the caller's event stays as it was.
    CEGUI::KeyEventArgs key = static_cast<const CEGUI::KeyEventArgs&>(args);
    key.window = myWindow;
    key.handled = 0;
    myWindow->fireEvent(CEGUI::Window::EventKeyDown, key, CEGUI::Window::EventNamespace);
}

// ---------------------------------------------------------------------------------------------
// Flights

void RenaiWidgetSystem::Resize2Thumbnail()
{
    // Without a button to measure, the place measured last stays in use, so the menu still has
    // somewhere to fly.
    CEGUI::Window* button = SystemButton();
    if (button != nullptr && myMainWindow != nullptr)
    {
        // In fractions of the main window, which the menu's window lives in.
        const CEGUI::Rectf rect = button->getUnclippedOuterRect().get();
        const CEGUI::Rectf main = myMainWindow->getUnclippedOuterRect().get();
        // A main window without size would divide by zero; 1 keeps the result finite.
        const float width = main.getWidth() > 0.0f ? main.getWidth() : 1.0f;
        const float height = main.getHeight() > 0.0f ? main.getHeight() : 1.0f;
        myThumbX = (rect.left() - main.left()) / width;
        myThumbY = (rect.top() - main.top()) / height;
        myThumbWidth = rect.getWidth() / width;
        myThumbHeight = rect.getHeight() / height;
    }
    setRelativeSize(myWindow, 0.0f, 0.0f);
    // The window has no size now, so its position is the button's centre: a button at 0.90 with a
    // width of 0.05 gives 0.925.
    setRelativePosition(myWindow, myThumbX + 0.5f * myThumbWidth, myThumbY + 0.5f * myThumbHeight);
}

void RenaiWidgetSystem::Maximize()
{
    Resize2Thumbnail();
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    auto* grower = new RenaiWidgetMoverGrower(myWindow, myLayoutWidth, myLayoutHeight,
                                              theFlightTicks, 0, true);
    // The target is the centre of the layout's area, to match the growth on both sides: X 0.3 and
    // width 0.4 give 0.5. Both movers have the same length and easing, so size and place arrive
    // together.
    auto* linear = new RenaiWidgetMoverLinear(myWindow, myLayoutX + 0.5f * myLayoutWidth,
                                              myLayoutY + 0.5f * myLayoutHeight, theFlightTicks, 0,
                                              true, true, nullptr, true);
    grower->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuintic);
    linear->SetEasingFunction(&RenaiWidgetMover::EasingFunctionInOutQuintic);
    composite->AddMover(grower);
    composite->AddMover(linear);
    // ThumbCleanup hid the window after the last flight, so it has to be shown before it can be
    // seen growing. The menu is activated only when it has arrived.
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, myWindow, nullptr);
    composite->RegisterEndCallback(&RenaiWidgetMover::ActivateWindow, myMenu, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, nullptr, false);
}

void RenaiWidgetSystem::Minimize(bool animate)
{
    // Without animation the same movers run for a single tick, so ThumbCleanup is reached by the
    // same path.
    const int ticks = animate ? theFlightTicks : 1;
    auto* composite = new RenaiWidgetMoverComposite(0, animate);
    auto* grower = new RenaiWidgetMoverGrower(myWindow, 0.0f, 0.0f, ticks, 0, animate);
    auto* linear = new RenaiWidgetMoverLinear(myWindow, myThumbX + 0.5f * myThumbWidth,
                                              myThumbY + 0.5f * myThumbHeight, ticks, 0, animate,
                                              animate, nullptr, true);
    composite->AddMover(grower);
    composite->AddMover(linear);

    CEGUI::Window* button = SystemButton();
    // Taken before EndKeyboard below: both the return of the focus and the end of keyboard mode
    // depend on the item lit at this moment.
    CEGUI::Window* keyItem = myFrame.GetKeyWindow();
    // Resume by the keys, or a close while they lead (Space, the cursor hidden), as the pop-ups.
    const bool backToButton = keyItem == Item("resumeButton") || keyItem == myMenu ||
                              (keyItem == nullptr && !isMouseCursorVisible());
    if (backToButton && button != nullptr)
    {
        // Keyboard focus returns to the button the menu came from.
        RenaiWidgetFrame::HandKeysTo(button);
        composite->RegisterEndCallback(&RenaiWidgetSystem::ThumbCleanup, myWindow, button);
    }
    else
        composite->RegisterEndCallback(&RenaiWidgetSystem::ThumbCleanup, myWindow, nullptr);
    // Keyboard mode ends on a menu item only: from the menu itself a mouse move ends it.
    if (IsMenuItem(keyItem))
        myFrame.EndKeyboard();
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, nullptr, false);
}

// End of the shrinking flight. The menu gives up the activation before it hides, and next, when
// given, is activated last so that it keeps the keys; it must still exist by then.
void RenaiWidgetSystem::ThumbCleanup(void* window, void* next)
{
    auto* menu = static_cast<CEGUI::Window*>(window);
    menu->deactivate();
    menu->hide();
    if (next != nullptr)
        static_cast<CEGUI::Window*>(next)->activate();
}

// ---------------------------------------------------------------------------------------------
// The items

void RenaiWidgetSystem::Leave(const char* screen, int mode)
{
    // Closes the menu before the next screen is asked for. The mode goes on to that screen, here
    // one of the file screen's modes or 0 for the main menu.
    Hide();
    RenaiScreen* mainWindow = RenaiScreenManager::GetSingleton()->Get("MainWindow");
    RENAI_ASSERT(mainWindow && "screen");
    mainWindow->NextScreen(screen, mode, true, true);
}

bool RenaiWidgetSystem::HandleResume(const CEGUI::EventArgs&)
{
    Hide();
    return true;
}

bool RenaiWidgetSystem::HandleSave(const CEGUI::EventArgs&)
{
    Leave("File", RENAI_FILE_SAVE);
    return true;
}

bool RenaiWidgetSystem::HandleLoad(const CEGUI::EventArgs&)
{
    Leave("File", RENAI_FILE_LOAD_GAME);
    return true;
}

bool RenaiWidgetSystem::HandleQuit(const CEGUI::EventArgs&)
{
    Leave("MainMenu", 0);
    return true;
}

bool RenaiWidgetSystem::HandleSettings(const CEGUI::EventArgs&)
{
    if (mySettingsWindow == nullptr)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "The settings panel is not available.");
        return true;
    }
    // Over the game, not inside the menu, which shrinks to nothing when it closes; with nothing
    // to give back when the panel closes.
    CEGUI::Window* root = myWindow->getParent();
    if (root != nullptr && mySettingsWindow->getParent() != root)
    {
        // Taken out of its present parent first, so that it hangs below the root alone.
        if (CEGUI::Window* parent = mySettingsWindow->getParent())
            parent->removeChild(mySettingsWindow);
        root->addChild(mySettingsWindow);
    }
    mySettingsWindow->setUserData(nullptr);
    auto* composite = new RenaiWidgetMoverComposite(0, true);
    composite->AddMover(
        new RenaiWidgetMoverFader(mySettingsWindow, 1.0f, theFlightTicks, 0, false));
    composite->RegisterBeginCallback(&RenaiWidgetMover::ShowWindow, mySettingsWindow, nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Add(composite, nullptr, false);
    // In front of the menu, which stays open beneath it.
    mySettingsWindow->moveToFront();
    RenaiClient::GetSingleton()->VolumeShortcutDisable();
    return true;
}

bool RenaiWidgetSystem::HandleButtonEnters(const CEGUI::EventArgs& args)
{
    // When EnterLights declines, the item neither lights up nor takes the activation.
    if (!RenaiWidgetFrame::EnterLights())
        return true;
    CEGUI::Window* item = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    // Only push buttons have the hover look; other children of the menu are just activated.
    if (auto* button = dynamic_cast<RenaiPushButton*>(item))
        button->setHovering(true);
    item->activate();
    return true;
}

// Not subject to EnterLights, so an item that was lit loses its look whenever it is left.
bool RenaiWidgetSystem::HandleButtonLeaves(const CEGUI::EventArgs& args)
{
    CEGUI::Window* item = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    if (auto* button = dynamic_cast<RenaiPushButton*>(item))
        button->setHovering(false);
    item->deactivate();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse

bool RenaiWidgetSystem::HandleKey(const CEGUI::EventArgs& args)
{
    // The settings panel opened from here takes the keys while it shows over the menu.
    const unsigned key = static_cast<const CEGUI::KeyEventArgs&>(args).scancode;
    if (RenaiWidgetSettings::PassKey(mySettingsWindow, CEGUI::Window::EventKeyDown, key))
        return true;
    // Keys start from the active window; when the menu has none, from what lies under the pointer.
    CEGUI::Window* current = myWindow->getActiveChild();
    if (current == nullptr)
        current = windowContainingMouse();
    myFrame.HandleKey(key, current);
    return true;
}
