#include "Main/workerthreads.h"

#include "Utilities/memoryusage.h"
#include "../threadname.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::atomic<std::thread::id> theReturnedOn;
std::string theReturnedOnName;  // written before theReturnedOn

void NoteReturn()
{
    theReturnedOnName = CurrentThreadName();
    theReturnedOn = std::this_thread::get_id();
}

// Each ask a full spacing after the one before: a return on the caller is never held back here.
long long SpacedClock()
{
    static long long now = 0;
    return now += theCallerMemoryReturnIntervalMs;
}

// The load and the memory return run on the owner's threads, named for a debugger; when the
// system will not start a thread, on the thread that asks, and the game goes on. Stopped, the
// owner has no thread left.
TEST(WorkerThreadsTest, WorkIsDoneOnTheCallerWhenAThreadCannotStart)
{
    SetMemoryReturnFunction(NoteReturn);
    SetMemoryReturnClock(SpacedClock);
    for (const bool fail : {false, true})
    {
        SCOPED_TRACE(fail ? "starts fail" : "starts succeed");
        WorkerThreadSetStartsFail(fail);
        const std::thread::id here = std::this_thread::get_id();
        std::atomic<std::thread::id> loadedOn;
        std::string loadedOnName;
        theReturnedOn = std::thread::id();
        {
            RenaiWorkerThreads workers;
            workers.Start();
            EXPECT_EQ(workers.Threads() == 0, fail);
            workers.StartLoad([&] {
                loadedOnName = CurrentThreadName();
                loadedOn = std::this_thread::get_id();
            });
            if (fail)
            {
                EXPECT_EQ(loadedOn.load(), here) << "loaded before StartLoad returned";
            }
            ReturnFreeMemorySoon();
            // A return still waiting at the stop would run on the stopping thread.
            for (int wait = 0; wait < 10000 && theReturnedOn.load() == std::thread::id(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            workers.Stop();
            EXPECT_EQ(workers.Threads(), 0u);
            EXPECT_EQ(loadedOn.load() == here, fail);
            EXPECT_EQ(theReturnedOn.load() == here, fail);
            if (!fail)
            {
                EXPECT_EQ(loadedOnName, "load");
                EXPECT_EQ(theReturnedOnName, "memory-return");
            }

            ReturnFreeMemorySoon();
            EXPECT_EQ(theReturnedOn.load(), here) << "after the stop";
        }
        WorkerThreadSetStartsFail(false);
    }
    SetMemoryReturnFunction(nullptr);
    SetMemoryReturnClock(nullptr);
}

}  // namespace
