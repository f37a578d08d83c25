// Base of every timed window animation. A mover is a heap object that advances one step per
// client tick; the mover manager owns it once it is added (a composite owns its children).
#pragma once

#include "Main/busyhold.h"

#include <vector>

namespace CEGUI {
class Window;
}

class RenaiWidgetMover
{
public:
    typedef void (*CallbackFunction)(void* data, void* extra);
    typedef float (*EasingFunction)(int tick, int duration);

    RenaiWidgetMover(CEGUI::Window* window, int tickDuration, int delay, bool lockEngine);
    virtual ~RenaiWidgetMover();

    RenaiWidgetMover(const RenaiWidgetMover&) = delete;
    RenaiWidgetMover& operator=(const RenaiWidgetMover&) = delete;

    virtual int NumTicksUntilDone();
    virtual bool IsDone();
    virtual void MsgTick();
    virtual void OnInit() = 0;
    virtual void OnTick() = 0;
    virtual void OnDone();
    virtual void DisableTickCount();
    virtual void* GetUniquenessTag();
    virtual void SetUniquenessTag(void* tag);

    void RegisterBeginCallback(CallbackFunction fn, void* data, void* extra);
    void RegisterEndCallback(CallbackFunction fn, void* data, void* extra);
    void RegisterTickCallback(CallbackFunction fn, void* data, void* extra);
    void RegisterSurpriseRemovalCallback(CallbackFunction fn, void* data, void* extra);
    void SetEasingFunction(EasingFunction fn);

    int GetDelay() const { return myDelay; }
    CEGUI::Window* GetWindow() const { return myWindow; }
    // Every window the mover writes to; the manager drops the mover when one is destroyed.
    virtual void CollectWindows(std::vector<CEGUI::Window*>& windows) const;
    // Whether every change of its steps is marked where it shows (see RenaiMarkFrameChanged):
    // none is left to a tick callback, and its own steps mark theirs.
    bool MarksItsChanges() const;
    bool HasStarted() const { return myStarted; }
    // Whether its begin, end and surprise-removal callbacks, if any, change only what the
    // toolkit marks: the ready-made ones that show, hide, enable or disable a window.
    bool CallbacksMarkTheirChanges() const;
    // The same of its begin callback alone: what has run when the mover starts.
    bool BeginCallbackMarksItsChanges() const;
    // Whether the mover hides the window when it ends (a fade or slide out).
    virtual bool Hides(const CEGUI::Window* window) const;

    // Runs the surprise-removal callback and makes sure the end callback will not run;
    // used by whoever removes the mover early.
    void PrepareSurpriseRemoval();
    // Forgets every callback; used when movers are discarded without finishing.
    virtual void ClearCallbacks();

    // Ready-made begin/end callbacks; data is the CEGUI::Window*, extra is ignored.
    static void ShowWindow(void* window, void* extra);
    static void HideWindow(void* window, void* extra);
    static void EnableWindow(void* window, void* extra);
    static void DisableWindow(void* window, void* extra);
    static void ActivateWindow(void* window, void* extra);
    static void DeactivateWindow(void* window, void* extra);
    static void SetUserDataNull(void* window, void* extra);

    static float EasingFunctionLinear(int tick, int duration);
    static float EasingFunctionInOutQuintic(int tick, int duration);
    static float EasingFunctionInOutQuinticStartBounce(int tick, int duration);
    static float EasingFunctionInOutQuinticEndBounce(int tick, int duration);
    static float EasingFunctionInOutQuinticStartEndBounce(int tick, int duration);
    static float EasingFunctionInOutQuinticStartBounceExtreme(int tick, int duration);
    static float EasingFunctionInOutQuinticEndBounceExtreme(int tick, int duration);
    static float EasingFunctionInOutQuinticStartEndBounceExtreme(int tick, int duration);
    static float EasingFunctionInOutQuinticStartBounceGentle(int tick, int duration);
    static float EasingFunctionInOutQuinticEndBounceGentle(int tick, int duration);
    static float EasingFunctionInOutQuinticStartEndBounceGentle(int tick, int duration);
    static float EasingFunctionOutQuinticEndElasticGentle(int tick, int duration);
    static float EasingFunctionOutQuinticEndElasticExtreme(int tick, int duration);

protected:
    enum CallbackSlot
    {
        CALLBACK_BEGIN,
        CALLBACK_END,
        CALLBACK_TICK,
        CALLBACK_SURPRISE_REMOVAL,
        CALLBACK_COUNT
    };

    // Whether the steps of OnTick are all marked: a window's alpha, an OpenGL widget that marks
    // its own changes. None by default.
    virtual bool StepsMarkTheirChanges() const;

    void SetCallback(CallbackSlot slot, CallbackFunction fn, void* data, void* extra);
    void RunCallback(CallbackSlot slot);

    CEGUI::Window* myWindow;  // not owned
    int myTickDuration;
    int myDelay;
    int myTickCount;
    CallbackFunction myCallbackFunctions[CALLBACK_COUNT];
    void* myCallbackData[CALLBACK_COUNT];
    void* myCallbackExtra[CALLBACK_COUNT];
    EasingFunction myEasingFunction;
    RenaiBusyHold myBusy;  // held for the mover's life when it locks the engine
    bool myStarted;
    float myValue;
    bool myTickCountDisabled;
    void* myUniquenessTag;
};
