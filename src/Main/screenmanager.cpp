/*
 * Keeps the game's screens in a map by name and forwards the client's tick, drawing and input
 * calls to whichever one is current. Screens come in through RegisterScreen or AddScreen and are
 * deleted by UnregisterScreen or the destructor. ShowScreen hides the old screen before it shows
 * the new one and starts its fade. The current screen is kept as a name and looked up on each
 * call, so under "none" or an unregistered name the forwarded calls do nothing.
 */
#include "Main/screenmanager.h"
#include "Main/screenfile.h"
#include "Main/screenmainmenu.h"
#include "Main/screenmainwindow.h"
#include "Main/screenomake.h"
#include "Main/screensplashmovie.h"

#include "Main/keys.h"
#include "Main/logger.h"
#include "Main/screen.h"
#include "Utilities/assertion.h"

#include <new>

RenaiScreenManager::RenaiScreenManager()
{
    RegisterDestructor(10);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenManager initialized.");
}

RenaiScreenManager::~RenaiScreenManager()
{
    // Goes in the map's name order, so the table's cleanup order holds only for screens
    // unregistered one by one before this.
    for (auto& entry : myMap)
        delete entry.second;
    myMap.clear();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiScreenManager deinitialized.");
}

void RenaiScreenManager::RegisterScreen(const std::string& name, int type)
{
    // Tested before anything is built, so a duplicate name costs no screen; AddScreen repeats the
    // test for screens made elsewhere.
    if (myMap.count(name) != 0)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "Attempted to register same screen twice.");
        return;
    }
    // The row is found by type alone; the name serves only as the map key. Its layout and prefix
    // are used just for a plain RenaiScreen.
    const RenaiScreenEntry* found = nullptr;
    for (const RenaiScreenEntry& entry : RENAI_SCREENS)
    {
        if (entry.type == type)
            found = &entry;
    }
    if (found == nullptr)
        RenaiLogger::GetSingleton()->Fatal("Unknown screen type registered.");
    // The screens whose own classes are not built yet are plain screens over their layouts.
    RenaiScreen* screen = nullptr;
    if (type == RENAI_SCREEN_TYPE_SPLASH_MOVIE)
        screen = new (std::nothrow) RenaiScreenSplashMovie();
    else if (type == RENAI_SCREEN_TYPE_MAIN_MENU)
        screen = new (std::nothrow) RenaiScreenMainMenu();
    else if (type == RENAI_SCREEN_TYPE_MAIN_WINDOW)
        screen = new (std::nothrow) RenaiScreenMainWindow();
    else if (type == RENAI_SCREEN_TYPE_OMAKE)
        screen = new (std::nothrow) RenaiScreenOmake();
    else if (type == RENAI_SCREEN_TYPE_FILE)
        screen = new (std::nothrow) RenaiScreenFile();
    else
        screen = new (std::nothrow) RenaiScreen(found->layout, found->prefix);
    if (screen == nullptr)
        RenaiLogger::GetSingleton()->Fatal("Could not allocate memory for screen.");
    AddScreen(name, screen);
}

void RenaiScreenManager::AddScreen(const std::string& name, RenaiScreen* screen)
{
    if (myMap.count(name) != 0)
    {
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_WARNING,
                                           "Attempted to register same screen twice.");
        delete screen;
        return;
    }
    myMap[name] = screen;
}

void RenaiScreenManager::UnregisterScreen(const std::string& name)
{
    auto iter = myMap.find(name);
    RENAI_ASSERT(iter != myMap.end());
    RenaiScreen* screen = iter->second;
    RENAI_ASSERT(screen);
    // Taken out of the map before the delete, so a lookup made while the screen is being destroyed
    // no longer finds it.
    myMap.erase(iter);
    delete screen;
    // Without this the next ShowScreen would look for the deleted screen, find null and return
    // without showing anything.
    if (name == myCurrentScreen)
        myCurrentScreen = "none";
}

void RenaiScreenManager::ShowScreen(const std::string& name, bool fade)
{
    if (myCurrentScreen != "none")
    {
        RenaiScreen* current = Get(myCurrentScreen);
        if (current == nullptr)
            return;
        current->Hide();
    }
    // Set before Show, so code that Show runs already sees the new screen as the current one.
    myCurrentScreen = name;
    RenaiScreen* screen = Get(name);
    if (screen == nullptr)
        return;
    screen->Show();
    // FadeIn takes "instant", the opposite of fade.
    screen->FadeIn(!fade);
}

RenaiScreen* RenaiScreenManager::Get(const std::string& name)
{
    if (name == "none")
        return nullptr;
    auto iter = myMap.find(name);
    return iter != myMap.end() ? iter->second : nullptr;
}

RenaiScreen* RenaiScreenManager::Current()
{
    return Get(myCurrentScreen);
}

void RenaiScreenManager::Tick()
{
    if (RenaiScreen* screen = Current())
        screen->Tick();
}

void RenaiScreenManager::DrawBackground()
{
    if (RenaiScreen* screen = Current())
        screen->DrawBackground();
}

bool RenaiScreenManager::BackgroundFillsWindow()
{
    RenaiScreen* screen = Current();
    return screen != nullptr && screen->BackgroundFillsWindow();
}

void RenaiScreenManager::DrawForeground()
{
    if (RenaiScreen* screen = Current())
        screen->DrawForeground();
}

// While a screen's quit box is open nothing under it acts: the screen hears only Escape, which
// closes the box.
RenaiScreen* RenaiScreenManager::InputScreen(int scanCode)
{
    RenaiScreen* screen = Current();
    if (screen != nullptr && screen->IsQuitBoxOpen() && scanCode != RENAI_KEY_ESCAPE)
        return nullptr;
    return screen;
}

// Press and release are checked separately: a key pressed before the quit box opened has its
// release dropped while the box is open.
void RenaiScreenManager::HandleKeyDown(int scanCode)
{
    if (RenaiScreen* screen = InputScreen(scanCode))
        screen->HandleKeyDown(scanCode);
}

void RenaiScreenManager::HandleKeyUp(int scanCode)
{
    if (RenaiScreen* screen = InputScreen(scanCode))
        screen->HandleKeyUp(scanCode);
}

void RenaiScreenManager::HandleMouseDown(int button)
{
    if (RenaiScreen* screen = InputScreen(-1))
        screen->HandleMouseDown(button);
}

void RenaiScreenManager::HandleMouseUp(int button)
{
    if (RenaiScreen* screen = InputScreen(-1))
        screen->HandleMouseUp(button);
}
