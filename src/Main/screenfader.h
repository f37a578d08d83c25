// Fades the whole picture to black and back. The black rectangle is drawn over everything else
// as the last step of every frame. While a fade runs the engine is held busy; when it ends, a
// one-shot completion callback runs once a frame has shown the final level and the engine is idle.
#pragma once

#include "Main/busyhold.h"
#include "Main/singleton.h"

class RenaiScreenFader : public RenaiSingleton<RenaiScreenFader>
{
public:
    using Callback = void (*)(void* data);

    enum State
    {
        STATE_IDLE = 0,
        STATE_FADING_IN = 1,
        STATE_FADING_OUT = 2,
        STATE_CALLBACK_PENDING = 3,
    };

    ~RenaiScreenFader();

    // Stored for the end of the next fade.
    void SetCompletionCallback(Callback fn, void* data);
    // Drops a completion callback that would be called with data (its owner is going away).
    void ForgetCallbackData(void* data);
    // Ends a run: a running fade stops, its busy count is released and no callback runs.
    void Reset();
    void FadeIn(bool instant);
    void FadeOut(bool instant);
    void Tick();
    // In the client's 2D pixel projection.
    void Draw();

    // The level is not exactly 1 (something of the picture is darkened).
    bool IsFaded() const { return myLevel != 1.0f; }
    // Nothing but the fader's black shows and no fade in is under way: what lies under it need
    // not be drawn. A fade in starting from black still has its screen drawn under the black,
    // which makes that screen's drawing states before the picture shows.
    bool HidesWindow() const { return myLevel <= 0.0f && myState != STATE_FADING_IN; }
    // No fade running and no callback pending.
    bool IsDone() const { return myState == STATE_IDLE; }
    float GetLevel() const { return myLevel; }
    int GetState() const { return myState; }

    float mySpeed = 0.024f;  // level change per tick; set by the screens before each fade

private:
    friend class RenaiSingleton<RenaiScreenFader>;
    RenaiScreenFader();

    void Start(int state, float level, const char* message);
    void Finish();

    Callback myCallback = nullptr;
    void* myCallbackData = nullptr;
    float myLevel = 1.0f;  // 1 picture fully visible, 0 black
    int myState = STATE_IDLE;
    bool myBlackFramePending = false;
    RenaiBusyHold myBusy;  // the one busy count a fade holds
};
