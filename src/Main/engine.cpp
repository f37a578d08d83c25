#include "Main/engine.h"

#include "Utilities/assertion.h"

RenaiEngine::RenaiEngine()
    : myBusyCounter(0)
{
    RegisterDestructor(5);
}

RenaiEngine::~RenaiEngine() = default;

void RenaiEngine::SetBusy(void*)
{
    std::lock_guard<std::mutex> lock(myBusyMutex);
    ++myBusyCounter;
}

void RenaiEngine::UnsetBusy(void*)
{
    std::lock_guard<std::mutex> lock(myBusyMutex);
    --myBusyCounter;
    RENAI_ASSERT(myBusyCounter >= 0);
}

bool RenaiEngine::IsBusy() const
{
    std::lock_guard<std::mutex> lock(myBusyMutex);
    return myBusyCounter > 0;
}
