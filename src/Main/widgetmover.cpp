/*
 * Steps a window animation through delay, start, eased steps and end, one call of MsgTick at a
 * time. The tick count runs through the easing function into myValue, which a derived class
 * applies to its window in OnTick. The begin callback runs just before OnInit, but the end
 * callback runs from the destructor, so deleting a mover is what finishes it. Whoever removes one
 * early calls PrepareSurpriseRemoval or ClearCallbacks before the delete, or the end callback
 * still runs. The remaining queries tell from the registered callbacks what the mover will do to
 * its windows.
 */
#include "Main/widgetmover.h"

#include "Utilities/assertion.h"

#include <CEGUI/Window.h>

RenaiWidgetMover::RenaiWidgetMover(CEGUI::Window* window, int tickDuration, int delay,
                                   bool lockEngine)
    : myWindow(window),
      myTickDuration(tickDuration),
      myDelay(delay),
      myTickCount(0),
      myCallbackFunctions{},
      myCallbackData{},
      myCallbackExtra{},
      myEasingFunction(EasingFunctionLinear),
      myBusy(lockEngine),
      myStarted(false),
      myValue(0.0f),
      myTickCountDisabled(false),
      myUniquenessTag(nullptr)
{
    // The easing curves divide by the duration, so zero is ruled out here.
    RENAI_ASSERT(tickDuration > 0);
}

RenaiWidgetMover::~RenaiWidgetMover()
{
    // Released before the end callback, which may start what waits for the script.
    myBusy.Release();
    // The derived part is already destroyed at this point, so the callback can rely only on its
    // data and extra pointers, and a window among them must still exist.
    RunCallback(CALLBACK_END);
}

// Appends to the caller's list without clearing it; a mover without a window adds nothing.
void RenaiWidgetMover::CollectWindows(std::vector<CEGUI::Window*>& windows) const
{
    if (myWindow != nullptr)
        windows.push_back(myWindow);
}

// Only the ready-made HideWindow in the end slot counts; a custom callback that hides the window
// goes unnoticed.
bool RenaiWidgetMover::Hides(const CEGUI::Window* window) const
{
    return myCallbackFunctions[CALLBACK_END] == &RenaiWidgetMover::HideWindow &&
           myCallbackData[CALLBACK_END] == window;
}

int RenaiWidgetMover::NumTicksUntilDone()
{
    // The + 1 is there because counts 0 to the duration are all steps: a duration of 30 gives 31
    // steps, from t = 0 to exactly t = 1. A remaining delay is not included, and the result goes
    // negative if ticks continue after the end.
    return myTickDuration - myTickCount + 1;
}

bool RenaiWidgetMover::IsDone()
{
    return NumTicksUntilDone() <= 0;
}

// With a delay of 2 and a duration of 30, ticks 1 and 2 only wait, tick 3 starts the mover and
// takes step 0, tick 33 takes step 30, and tick 34 is the first to call OnDone. OnDone repeats on
// each further tick until the mover is removed.
void RenaiWidgetMover::MsgTick()
{
    if (myDelay > 0)
    {
        --myDelay;
        return;
    }
    if (!myStarted)
    {
        // Runs before OnInit, so OnInit sees the window as the callback left it, for example
        // already shown.
        RunCallback(CALLBACK_BEGIN);
        OnInit();
        myStarted = true;
    }
    if (IsDone())
    {
        OnDone();
    }
    else
    {
        RENAI_ASSERT(myTickCount >= 0);
        RENAI_ASSERT(myTickCount <= myTickDuration);
        myValue = myEasingFunction(myTickCount, myTickDuration);
        OnTick();
        RunCallback(CALLBACK_TICK);
    }
    if (!myTickCountDisabled)
        ++myTickCount;
}

void RenaiWidgetMover::OnDone()
{}

bool RenaiWidgetMover::MarksItsChanges() const
{
    // Any tick callback makes this false, even a ready-made one.
    return myCallbackFunctions[CALLBACK_TICK] == nullptr && StepsMarkTheirChanges();
}

namespace {
bool ChangesOnlyWhatIsMarked(RenaiWidgetMover::CallbackFunction callback)
{
    // Activating, deactivating, clearing user data and every custom callback fall outside this
    // list and count as unmarked.
    return callback == nullptr || callback == &RenaiWidgetMover::ShowWindow ||
           callback == &RenaiWidgetMover::HideWindow ||
           callback == &RenaiWidgetMover::EnableWindow ||
           callback == &RenaiWidgetMover::DisableWindow;
}
}  // namespace

bool RenaiWidgetMover::CallbacksMarkTheirChanges() const
{
    return ChangesOnlyWhatIsMarked(myCallbackFunctions[CALLBACK_BEGIN]) &&
           ChangesOnlyWhatIsMarked(myCallbackFunctions[CALLBACK_END]) &&
           ChangesOnlyWhatIsMarked(myCallbackFunctions[CALLBACK_SURPRISE_REMOVAL]);
}

bool RenaiWidgetMover::BeginCallbackMarksItsChanges() const
{
    return ChangesOnlyWhatIsMarked(myCallbackFunctions[CALLBACK_BEGIN]);
}

bool RenaiWidgetMover::StepsMarkTheirChanges() const
{
    return false;
}

void RenaiWidgetMover::DisableTickCount()
{
    // Freezes the count where it stands, so by the base rule a mover that is not yet done never
    // becomes done and keeps getting the same tick for its easing.
    myTickCountDisabled = true;
}

void* RenaiWidgetMover::GetUniquenessTag()
{
    return myUniquenessTag;
}

void RenaiWidgetMover::SetUniquenessTag(void* tag)
{
    myUniquenessTag = tag;
}

void RenaiWidgetMover::RegisterBeginCallback(CallbackFunction fn, void* data, void* extra)
{
    SetCallback(CALLBACK_BEGIN, fn, data, extra);
}

void RenaiWidgetMover::RegisterEndCallback(CallbackFunction fn, void* data, void* extra)
{
    SetCallback(CALLBACK_END, fn, data, extra);
}

void RenaiWidgetMover::RegisterTickCallback(CallbackFunction fn, void* data, void* extra)
{
    SetCallback(CALLBACK_TICK, fn, data, extra);
}

void RenaiWidgetMover::RegisterSurpriseRemovalCallback(CallbackFunction fn, void* data, void* extra)
{
    SetCallback(CALLBACK_SURPRISE_REMOVAL, fn, data, extra);
}

void RenaiWidgetMover::SetCallback(CallbackSlot slot, CallbackFunction fn, void* data, void* extra)
{
    // Each slot holds one callback; registering again replaces the earlier one.
    myCallbackFunctions[slot] = fn;
    myCallbackData[slot] = data;
    myCallbackExtra[slot] = extra;
}

void RenaiWidgetMover::SetEasingFunction(EasingFunction fn)
{
    // Null selects the linear curve, so MsgTick can call the pointer unchecked.
    myEasingFunction = fn ? fn : EasingFunctionLinear;
}

void RenaiWidgetMover::PrepareSurpriseRemoval()
{
    RunCallback(CALLBACK_SURPRISE_REMOVAL);
    // Cleared after the callback above, so an end callback registered by it is dropped as well.
    myCallbackFunctions[CALLBACK_END] = nullptr;
}

void RenaiWidgetMover::ClearCallbacks()
{
    for (auto& fn : myCallbackFunctions)
        fn = nullptr;
}

void RenaiWidgetMover::RunCallback(CallbackSlot slot)
{
    // Copied first: a callback may re-register its own slot.
    CallbackFunction fn = myCallbackFunctions[slot];
    if (fn)
        fn(myCallbackData[slot], myCallbackExtra[slot]);
}

// As in the other ready-made callbacks, data must be non-null and must have been passed as a
// CEGUI::Window*, because the cast from void* cannot adjust a pointer of another type.
void RenaiWidgetMover::ShowWindow(void* window, void*)
{
    static_cast<CEGUI::Window*>(window)->setVisible(true);
}

void RenaiWidgetMover::HideWindow(void* window, void*)
{
    static_cast<CEGUI::Window*>(window)->setVisible(false);
}

void RenaiWidgetMover::EnableWindow(void* window, void*)
{
    static_cast<CEGUI::Window*>(window)->setEnabled(true);
}

void RenaiWidgetMover::DisableWindow(void* window, void*)
{
    static_cast<CEGUI::Window*>(window)->setEnabled(false);
}

void RenaiWidgetMover::ActivateWindow(void* window, void*)
{
    static_cast<CEGUI::Window*>(window)->activate();
}

void RenaiWidgetMover::DeactivateWindow(void* window, void*)
{
    static_cast<CEGUI::Window*>(window)->deactivate();
}

void RenaiWidgetMover::SetUserDataNull(void* window, void*)
{
    static_cast<CEGUI::Window*>(window)->setUserData(nullptr);
}

// The curves are quintic polynomials in t = tick / duration, evaluated in single precision
// and applied unclamped, so the bounce and elastic curves overshoot.
namespace {
float Quintic(int tick, int duration, float a5, float a4, float a3, float a2, float a1)
{
    // Both are converted before dividing; in integers 15 / 30 would be 0 instead of 0.5.
    const float t = static_cast<float>(tick) / static_cast<float>(duration);
    // There is no constant term, so every curve starts at 0, and it ends at 1 only if the five
    // coefficients add up to 1, as in 6 - 15 + 10. Keep that sum when changing one, or the
    // animation stops off its target.
    return (((a5 * t + a4) * t + a3) * t + a2) * t * t + a1 * t;
}
}  // namespace

float RenaiWidgetMover::EasingFunctionLinear(int tick, int duration)
{
    return static_cast<float>(tick) / static_cast<float>(duration);
}

float RenaiWidgetMover::EasingFunctionInOutQuintic(int tick, int duration)
{
    return Quintic(tick, duration, 6, -15, 10, 0, 0);
}

// Dips below 0 first: at t = 0.2 the value is about -0.147. The end-bounce curve mirrors it,
// reaching about 1.147 at t = 0.8.
float RenaiWidgetMover::EasingFunctionInOutQuinticStartBounce(int tick, int duration)
{
    return Quintic(tick, duration, 16, -45, 40, -10, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticEndBounce(int tick, int duration)
{
    return Quintic(tick, duration, 16, -35, 20, 0, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticStartEndBounce(int tick, int duration)
{
    return Quintic(tick, duration, 26, -65, 50, -10, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticStartBounceExtreme(int tick, int duration)
{
    return Quintic(tick, duration, 26, -75, 70, -20, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceExtreme(int tick, int duration)
{
    return Quintic(tick, duration, 26, -55, 30, 0, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticStartEndBounceExtreme(int tick, int duration)
{
    return Quintic(tick, duration, 46, -115, 90, -20, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticStartBounceGentle(int tick, int duration)
{
    return Quintic(tick, duration, 11, -30, 25, -5, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticEndBounceGentle(int tick, int duration)
{
    return Quintic(tick, duration, 11, -25, 15, 0, 0);
}

float RenaiWidgetMover::EasingFunctionInOutQuinticStartEndBounceGentle(int tick, int duration)
{
    return Quintic(tick, duration, 16, -40, 30, -5, 0);
}

// The linear term of 15 makes it leave at full speed: it is at about 1.17 by t = 0.2, falls back
// to about 0.91 at t = 0.5, then settles on 1.
float RenaiWidgetMover::EasingFunctionOutQuinticEndElasticGentle(int tick, int duration)
{
    return Quintic(tick, duration, 33, -106, 126, -67, 15);
}

float RenaiWidgetMover::EasingFunctionOutQuinticEndElasticExtreme(int tick, int duration)
{
    return Quintic(tick, duration, 56, -175, 200, -100, 20);
}
