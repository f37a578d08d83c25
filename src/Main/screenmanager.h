// Owns the registered screens by name, knows the current one and passes the client's tick, the
// two drawing calls and the input on to it.
#pragma once

#include "Main/singleton.h"

#include <map>
#include <string>

class RenaiScreen;

enum RenaiScreenType
{
    RENAI_SCREEN_TYPE_SPLASH_MOVIE = 0,
    RENAI_SCREEN_TYPE_MAIN_MENU = 1,
    RENAI_SCREEN_TYPE_MAIN_WINDOW = 3,
    RENAI_SCREEN_TYPE_FILE = 4,
    RENAI_SCREEN_TYPE_OMAKE = 5,
};

// One row per screen of the game: registered in table order at start-up, with the loading text
// and progress shown meanwhile, and unregistered in cleanup order (lowest first) at a run's end.
struct RenaiScreenEntry
{
    const char* name;
    int type;
    const char* layout;
    const char* prefix;  // window-name prefix of the layout's windows
    const char* loadingText;
    int progress;  // loading progress bar, 0..100
    int cleanupOrder;
};

inline constexpr RenaiScreenEntry RENAI_SCREENS[] = {
    {"SplashMovie", RENAI_SCREEN_TYPE_SPLASH_MOVIE, "layouts/splashMovie.layout", "",
     "Splash screen", 80, 0},
    {"MainMenu", RENAI_SCREEN_TYPE_MAIN_MENU, "layouts/entry.layout", "", "Main menu screen", 85,
     4},
    {"Omake", RENAI_SCREEN_TYPE_OMAKE, "layouts/omake.layout", "", "Gallery screen", 90, 3},
    {"File", RENAI_SCREEN_TYPE_FILE, "layouts/file.layout", "saveload", "Save/load screen", 95, 2},
    {"MainWindow", RENAI_SCREEN_TYPE_MAIN_WINDOW, "layouts/mainWindow.layout", "", "Main screen",
     98, 1},
};

class RenaiScreenManager : public RenaiSingleton<RenaiScreenManager>
{
public:
    ~RenaiScreenManager();

    // The screen of that table row's type under that name.
    void RegisterScreen(const std::string& name, int type);
    // Registers a screen made by the caller (owned from now on); a name already registered keeps
    // its screen, and this one is deleted.
    void AddScreen(const std::string& name, RenaiScreen* screen);
    void UnregisterScreen(const std::string& name);
    void ShowScreen(const std::string& name, bool fade);
    // Null for "none" and for names not registered.
    RenaiScreen* Get(const std::string& name);
    std::string GetCurrentScreen() const { return myCurrentScreen; }

    void Tick();
    void DrawBackground();
    // Whether the current screen's background fills the whole window with opaque pixels.
    bool BackgroundFillsWindow();
    void DrawForeground();
    void HandleKeyDown(int scanCode);
    void HandleKeyUp(int scanCode);
    void HandleMouseDown(int button);
    void HandleMouseUp(int button);

private:
    friend class RenaiSingleton<RenaiScreenManager>;
    RenaiScreenManager();

    RenaiScreen* Current();
    // The current screen when it may hear the key (-1: a mouse button), else null.
    RenaiScreen* InputScreen(int scanCode);

    std::string myCurrentScreen = "none";
    std::map<std::string, RenaiScreen*> myMap;  // owned
};
