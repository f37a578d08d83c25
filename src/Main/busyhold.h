// One busy count on the story engine, held as a value: the script waits while any hold is held.
// Movable, not copyable; the destructor releases, so no destructor or early return has to
// remember to. A hold taken in one run is not released into the next (the run's clean-up zeroes
// the counter), and a hold that outlives the engine releases nothing.
//
// A widget that makes the script wait for its animation:
//
//     class RenaiTextBox : public EgObserverText
//     {
//         ...
//         RenaiBusyHold myBusy;  // held while text is still appearing
//         RenaiObserverRegistration<EgObserverText> myTextObserver{this};
//     };
//
//     void RenaiTextBox::CmdShowText(...) { myBusy.Hold(); ... }   // a second Hold() is a no-op
//     void RenaiTextBox::Tick() { if (finished) myBusy.Release(); }
//
// Movers on the widget's windows need no clean-up either: the mover manager drops them when
// their window's destruction starts.
#pragma once

#include <cstdint>

class RenaiEngine;

class RenaiBusyHold
{
public:
    RenaiBusyHold() = default;
    // Holds at once when held is true.
    explicit RenaiBusyHold(bool held);
    ~RenaiBusyHold();

    RenaiBusyHold(RenaiBusyHold&& other) noexcept;
    RenaiBusyHold& operator=(RenaiBusyHold&& other) noexcept;
    RenaiBusyHold(const RenaiBusyHold&) = delete;
    RenaiBusyHold& operator=(const RenaiBusyHold&) = delete;

    // Raises the engine's busy counter unless this hold already did (in this run).
    void Hold();
    // Lowers it if this hold raised it (in the same run); otherwise nothing.
    void Release();
    bool IsHeld() const { return myHeld; }

private:
    // The one way to the counter: null once the engine is gone (during and after its teardown).
    static RenaiEngine* Engine();

    bool myHeld = false;
    uint32_t myRun = 0;  // the engine's run the count was taken in
};
