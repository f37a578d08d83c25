// The game's story engine as the client sees it. Holds the busy counter: everything on screen
// that the script must wait for raises it and lowers it when done; the script advances only
// while it is zero.
#pragma once

#include "Main/singleton.h"
#include "Thread/thread.h"

class RenaiEngine : public RenaiSingleton<RenaiEngine>
{
public:
    virtual ~RenaiEngine();

    // The pointer argument is ignored; callers pass null.
    virtual void SetBusy(void*);
    // Lowering below zero is a broken invariant.
    virtual void UnsetBusy(void*);
    virtual bool IsBusy() const;

protected:
    friend class RenaiSingleton<RenaiEngine>;
    RenaiEngine();

private:
    Mutex myBusyMutex;  // guards myBusyCounter
    int myBusyCounter;
};
