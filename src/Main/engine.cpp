#include "Main/engine.h"

#include "Utilities/assertion.h"

RenaiEngine::RenaiEngine()
    : myBusyMutex(MutexCreate()), myBusyCounter(0)
{
    RegisterDestructor(5);
    RENAI_ASSERT(MutexIsValid(myBusyMutex));
}

RenaiEngine::~RenaiEngine()
{
    MutexDestroy(myBusyMutex);
}

void RenaiEngine::SetBusy(void*)
{
    MutexAcquire(myBusyMutex);
    ++myBusyCounter;
    MutexRelease(myBusyMutex);
}

void RenaiEngine::UnsetBusy(void*)
{
    MutexAcquire(myBusyMutex);
    --myBusyCounter;
    RENAI_ASSERT(myBusyCounter >= 0);
    MutexRelease(myBusyMutex);
}

bool RenaiEngine::IsBusy() const
{
    MutexAcquire(myBusyMutex);
    const bool busy = myBusyCounter > 0;
    MutexRelease(myBusyMutex);
    return busy;
}
