#include "Main/busyhold.h"

#include "Main/engine.h"

#include <utility>

RenaiEngine* RenaiBusyHold::Engine()
{
    // Never re-creates a destroyed engine: the singleton stays null after its teardown.
    return RenaiEngine::GetSingleton();
}

RenaiBusyHold::RenaiBusyHold(bool held)
{
    if (held)
        Hold();
}

RenaiBusyHold::~RenaiBusyHold()
{
    Release();
}

RenaiBusyHold::RenaiBusyHold(RenaiBusyHold&& other) noexcept
    : myHeld(std::exchange(other.myHeld, false)), myRun(other.myRun)
{}

RenaiBusyHold& RenaiBusyHold::operator=(RenaiBusyHold&& other) noexcept
{
    if (this != &other)
    {
        Release();
        myHeld = std::exchange(other.myHeld, false);
        myRun = other.myRun;
    }
    return *this;
}

void RenaiBusyHold::Hold()
{
    RenaiEngine* engine = Engine();
    // A count taken before the run's clean-up is gone: a hold kept across it takes a new one.
    if (engine == nullptr || (myHeld && myRun == engine->GetBusyRun()))
        return;
    engine->SetBusy(nullptr);
    myRun = engine->GetBusyRun();
    myHeld = true;
}

void RenaiBusyHold::Release()
{
    if (!myHeld)
        return;
    myHeld = false;
    RenaiEngine* engine = Engine();
    if (engine != nullptr && engine->GetBusyRun() == myRun)
        engine->UnsetBusy(nullptr);
}
