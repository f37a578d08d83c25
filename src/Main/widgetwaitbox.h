// The story's resource loader and its "Please wait..." box. The script's load-resource commands
// queue names for a loader thread, one thread and one busy count per burst of names, so the
// script goes on only once everything it asked for is in the cache; a voice brings its lip data
// (the "_LIP" twin) along. The box fades in only when a burst lasts 120 ticks while the current
// screen is faded, and cycles two pictures of a character meanwhile.
//
// The loader thread only loads: the end of a burst (the busy count, the fade-out) is taken up by
// Tick on the main thread; a loader that cannot start leaves its burst to the caller. Owned by
// the game screen; the box window is this object's own and is destroyed with it, after any
// running burst has finished its current load.
#pragma once

#include "Engine/egobservers.h"
#include "Main/busyhold.h"
#include "Main/observerregistration.h"
#include "Thread/thread.h"

#include <CEGUI/String.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace CEGUI {
class Window;
}

class RenaiWidgetWaitBox : public EgObserverResource
{
public:
    typedef int (*LoadFunction)(const char* name);

    explicit RenaiWidgetWaitBox(bool observe);
    virtual ~RenaiWidgetWaitBox();
    RenaiWidgetWaitBox(const RenaiWidgetWaitBox&) = delete;
    RenaiWidgetWaitBox& operator=(const RenaiWidgetWaitBox&) = delete;

    CEGUI::Window* GetWindow() const { return myWindow; }
    void SetParent(CEGUI::Window* parent);
    void SetFrame(int n) { myNumFrames = static_cast<uint32_t>(n); }
    void SetFrameRate(int ticks) { myFrameRate = static_cast<uint32_t>(ticks); }
    void SetPrefix(const CEGUI::String& prefix);
    void SetImageSet(const CEGUI::String& imageset);

    void Show();
    void Hide();
    void Tick();

    void CmdLoadResource(const char* name) override;
    void CmdFreeResource(const char* name) override;

    static void* LoadResourceThreadFunction(void* waitBox);

    // Seam for tests: what the loader thread calls for each name (null: the cache's own load).
    static void SetLoadFunction(LoadFunction load);
    // No burst running (its end taken up by Tick).
    bool IsIdle();
    // A loader thread is at work.
    bool IsLoading();
    uint32_t GetCurrentFrame() const { return myCurrentFrame; }

private:
    // Queues names under the lock and starts a burst or its thread as needed.
    void Queue(const std::vector<std::string>& names);
    void Free(const std::string& name);

    bool myObserve;
    bool myIdle = true;                       // guarded by myResourceListMutex
    bool myThreadRunning = false;             // guarded; the thread clears it as its last act
    std::list<std::string> myResourceList;    // guarded
    std::string myLoading;                    // guarded: the name the thread is loading now
    std::vector<std::string> myPendingFrees;  // guarded: frees of myLoading, done after its load
    std::thread myLoader;                     // the last burst's; joined by the next and here
    Mutex myResourceListMutex = nullptr;
    CEGUI::Window* myWindow = nullptr;  // owned
    uint32_t myCurrentFrame = 0;
    uint32_t myFrameRate = 30;
    uint32_t myNumFrames = 1;
    uint32_t myTicks = 0;
    RenaiBusyHold myBusy;  // held for a burst
    RenaiObserverRegistration<EgObserverResource> myResourceObserver;

    static std::atomic<LoadFunction> theLoadFunction;
};
