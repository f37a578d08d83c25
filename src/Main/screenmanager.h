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

class RenaiScreenManager : public RenaiSingleton<RenaiScreenManager>
{
public:
    ~RenaiScreenManager();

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
    void DrawForeground();
    void HandleKeyDown(int scanCode);
    void HandleKeyUp(int scanCode);
    void HandleMouseDown(int button);
    void HandleMouseUp(int button);

private:
    friend class RenaiSingleton<RenaiScreenManager>;
    RenaiScreenManager();

    RenaiScreen* Current();

    std::string myCurrentScreen = "none";
    std::map<std::string, RenaiScreen*> myMap;  // owned
};
