// Base of the game's screens: a window tree loaded from a layout of the skin, shown as the
// toolkit's whole interface while the screen is current, with a quit-confirmation box, a picture
// or tiled background, fades through the screen fader, the switch to another screen after a
// fade-out (which waits for the engine), a mode set by the screen that switches to it and an
// optional mouse trail.
#pragma once

#include "Main/background.h"
#include "Main/image.h"
#include "Main/widgetframe.h"

#include <string>

namespace CEGUI {
class EventArgs;
class Window;
}  // namespace CEGUI
class RenaiParticleGroupTrail;

class RenaiScreen
{
public:
    // layout: relative to the skin folder ("layouts/entry.layout"); prefix: put in front of the
    // layout's root window name.
    RenaiScreen(std::string layout, std::string prefix);
    virtual ~RenaiScreen();
    RenaiScreen(const RenaiScreen&) = delete;
    RenaiScreen& operator=(const RenaiScreen&) = delete;

    virtual void Show();
    virtual void Hide();
    virtual void DrawBackground();
    virtual void DrawForeground();
    // A step of each frame considered, before IsStill is asked: marks where what this screen
    // draws outside the toolkit's windows changed since the last time (Toolkit/framechange.h).
    // Nothing here.
    virtual void MarkChanges();
    // Whether what this screen draws outside the toolkit's windows stays as it is from tick to
    // tick while nothing else changes, apart from the changes it marks.
    virtual bool IsStill();
    // Whether the background drawn fills the whole window with opaque pixels.
    virtual bool BackgroundFillsWindow();
    virtual void FadeIn(bool instant);
    virtual void FadeInComplete();
    virtual void FadeOut(bool instant);
    virtual void FadeOutComplete();
    virtual bool IsFaded();
    virtual void HandleKeyDown(int scanCode);
    virtual void HandleKeyUp(int scanCode);
    virtual void HandleMouseDown(int button);
    virtual void HandleMouseUp(int button);
    virtual void Tick();
    virtual CEGUI::Window* GetWindow();
    virtual void SetMode(int mode);
    virtual int GetMode();
    // Switches to the registered screen name once a fade-out (or none, without fade) has ended
    // and the engine is idle.
    virtual void NextScreen(const std::string& name, int mode, bool fade, bool fadeIn);
    virtual int InitMouseTrail();
    virtual void ResetMouseTrail();
    virtual void CleanupMouseTrail();
    // Relative screen coordinates.
    virtual void OnMouseMove(float x, float y);
    virtual void SetTiledBackground(const std::string& name);
    virtual void SetBackground(const std::string& name);
    virtual void CrossfadeBackground(const std::string& name, int delay, int duration);
    void LoadBackground(const std::string& name, bool keepPicture);
    void LoadCrossfade(const std::string& name, int delay, int duration, bool keepPicture);
    // Never null; callers check whether it holds a picture.
    virtual RenaiBackground* GetBackground();

    CEGUI::Window* GetQuitBox() { return myQuitBox; }
    void QuitBoxShow();
    // byKeys: closed by Escape or by Return on the Cancel the keys lit, which hands the keys back
    // to the window they had as the box showed when the pointer took them meanwhile.
    void QuitBoxHide(bool byKeys = true);
    // The box is up and takes the input: nothing of the screen under it acts but Escape.
    bool IsQuitBoxOpen() const;

    bool HandleEnter(const CEGUI::EventArgs& args);
    bool HandleLeave(const CEGUI::EventArgs& args);
    bool HandleQuitOk(const CEGUI::EventArgs& args);
    bool HandleQuitCancel(const CEGUI::EventArgs& args);
    // Left, Right and Tab light Quit or Cancel; Return presses the one lit.
    bool HandleQuitKey(const CEGUI::EventArgs& args);

    static void FadeInCompleteCallback(void* screen);
    static void QuitBoxGone(void*, void*);
    static void FadeOutCompleteCallback(void* screen);

    const std::string& GetLayout() const { return myLayout; }
    double GetTileOffsetX() const { return myTileOffsetX; }
    double GetTileOffsetY() const { return myTileOffsetY; }

protected:
    std::string myBackgroundName;
    RenaiBackground myBackground;
    RenaiImage myTiledBackground;
    double myTileOffsetX = 0.0;
    double myTileOffsetY = 0.0;
    bool myBackgroundIsTiled = false;
    bool myFadeOutDone = false;
    int myMode = 0;
    std::string myNextScreen;
    int myNextMode = 0;
    bool myNextFadeIn = true;
    CEGUI::Window* myWindow = nullptr;
    CEGUI::Window* myQuitBox = nullptr;
    // The window that had the keys when the quit box showed; they go back to it.
    CEGUI::Window* myActiveBeforeQuitBox = nullptr;
    // The window a frame's keys had or lit when the quit box showed (not owned; may go).
    CEGUI::Window* myKeysBeforeQuitBox = nullptr;
    CEGUI::Window* myQuitOk = nullptr;      // in the quit box; may be missing
    CEGUI::Window* myQuitCancel = nullptr;  // in the quit box; may be missing
    RenaiWidgetFrame myQuitFrame;
    std::string myLayout;
    RenaiParticleGroupTrail* myMouseTrail = nullptr;
};
