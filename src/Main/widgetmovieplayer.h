// Plays the story's two kinds of movie in a display window: a cutscene fills the screen and holds
// the script (and the mouse) until it ends; an activity animation is a small frame that slides
// in from the right, drifts while it plays, slides out to the left and then lets the game show
// the activity's result. The owner ticks it and owns it; it owns the playing movie.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/observerregistration.h"

namespace CEGUI {
class Window;
}
class RenaiMovie;

class RenaiWidgetMoviePlayer : public EgObserverAnimation
{
public:
    // observe: take the story's animation commands (the game screen's player does; the
    // gallery's does not).
    explicit RenaiWidgetMoviePlayer(bool observe);
    virtual ~RenaiWidgetMoviePlayer();
    RenaiWidgetMoviePlayer(const RenaiWidgetMoviePlayer&) = delete;
    RenaiWidgetMoviePlayer& operator=(const RenaiWidgetMoviePlayer&) = delete;

    void CmdShowAnimation(const char* name) override;
    void CmdShowCutscene(const char* name) override;

    // display: a static-image window; its parent (or itself, without one) is the frame that is
    // moved, sized and shown.
    void SetWindow(CEGUI::Window* display);
    void SetRetainMouse(bool retain) { myRetainMouse = retain; }
    bool IsPlaying() const { return myPlaying; }
    void Maximize();
    void Minimize();
    // The movie is read from the data files; one that is not there is skipped with a warning
    // and ends on the next tick, as one that fails before its first frame.
    void Play(const char* name);
    void Hide();
    void Eject();
    void Tick();

    RenaiMovie* GetMovie() const { return myMovie; }
    CEGUI::Window* GetFrameWindow() const { return myFrameWindow; }

    // The slide's end: hides the frame and lets the script go on.
    static void theMovieMovementDoneCallback(void* player, void* data);
    // Midway through the slide-out: the game shows the activity's result.
    static void theActivityResultCallback(CEGUI::Window* window, void* data);

private:
    void StartSlide();
    // Cutscenes take the mouse away unless it is retained.
    void HoldMouse(bool hold);

    bool myPlaying = false;
    bool myCutsceneMode = false;
    bool myRetainMouse = false;
    float myFrameX = 0.0f;
    float myFrameY = 0.0f;
    float myFrameWidth = 0.0f;
    float myFrameHeight = 0.0f;
    CEGUI::Window* myFrameWindow = nullptr;    // not owned
    CEGUI::Window* myDisplayWindow = nullptr;  // not owned
    RenaiMovie* myMovie = nullptr;             // owned
    bool myAnimationStarted = false;
    bool myMouseHeld = false;  // this player disabled the mouse
    RenaiBusyHold myPlayHold;  // from Play until the movie is done with
    RenaiObserverRegistration<EgObserverAnimation> myObserver;
};
