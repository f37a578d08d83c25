// The in-game system menu: Resume, Settings, Save, Load and Quit. It flies out of the button
// panel's System button, growing from nothing, and shrinks back into it when closed; the script
// waits while it flies. Mouse or keyboard (arrows, Return, keypad Enter) drive it. Settings opens
// the settings panel over the game with the menu left open underneath; Save, Load and Quit leave
// the game screen.
//
// Owned by the game screen, which gives it the main root ("mainWindow", where the menu's window
// lives), the System button it flies from and the settings panel's window. The menu's
// window is this object's own and is destroyed with it. Main thread only.
#pragma once

#include "Main/widgetframe.h"
#include "Main/widgetmodal.h"

#include <functional>
#include <vector>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI

class RenaiWidgetSystem : public RenaiWidgetModal
{
public:
    RenaiWidgetSystem();
    ~RenaiWidgetSystem() override;

    // The window the menu lives under and measures the System button in.
    void SetMainWindow(CEGUI::Window* mainWindow);
    // Where the System button is found (it may come and go with the button panel).
    void SetThumbnailSource(std::function<CEGUI::Window*()> source)
    {
        mySystemButton = std::move(source);
    }
    void SetSettingsWindow(CEGUI::Window* settings) { mySettingsWindow = settings; }

    void Show(CloseCallback closeCallback, void* data);
    void Hide();
    void Tick() {}
    CEGUI::Window* GetWindow() const { return myWindow; }
    CEGUI::Window* GetMenu() const { return myMenu; }
    bool IsVisible() const;
    // A key event of the game screen, passed on while the menu is visible.
    void Notify(const CEGUI::EventArgs& args);

    void Maximize();
    void Minimize(bool animate);
    void Resize2Thumbnail();
    static void ThumbCleanup(void* window, void* next);

    bool HandleResume(const CEGUI::EventArgs& args);
    bool HandleSettings(const CEGUI::EventArgs& args);
    bool HandleSave(const CEGUI::EventArgs& args);
    bool HandleLoad(const CEGUI::EventArgs& args);
    bool HandleQuit(const CEGUI::EventArgs& args);
    bool HandleButtonEnters(const CEGUI::EventArgs& args);
    bool HandleButtonLeaves(const CEGUI::EventArgs& args);
    bool HandleKey(const CEGUI::EventArgs& args);

private:
    CEGUI::Window* Item(const char* name) const;
    CEGUI::Window* SystemButton() const;
    bool IsMenuItem(const CEGUI::Window* window) const;
    void Leave(const char* screen, int mode);

    CEGUI::Window* myWindow = nullptr;          // owned
    CEGUI::Window* myMenu = nullptr;            // child of myWindow
    CEGUI::Window* myMainWindow = nullptr;      // not owned
    CEGUI::Window* mySettingsWindow = nullptr;  // not owned
    RenaiWidgetFrame myFrame;
    std::vector<CEGUI::Window*> myItems;  // the menu's items, in the order the arrows walk
    std::function<CEGUI::Window*()> mySystemButton;
    float myLayoutX = 0.0f;
    float myLayoutY = 0.0f;
    float myLayoutWidth = 0.0f;
    float myLayoutHeight = 0.0f;
    float myThumbX = 0.0f;
    float myThumbY = 0.0f;
    float myThumbWidth = 0.0f;
    float myThumbHeight = 0.0f;
};
