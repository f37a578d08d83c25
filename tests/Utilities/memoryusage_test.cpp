#include "Utilities/memoryusage.h"
#include "Utilities/workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// A memory return that holds until the test lets it go, noting where it ran.
std::mutex theLock;
std::condition_variable theChanged;
int theRuns = 0;
bool theHeld = false;
std::thread::id theRunner;

void HeldReturn()
{
    std::unique_lock<std::mutex> hold(theLock);
    theRunner = std::this_thread::get_id();
    ++theRuns;
    theChanged.notify_all();
    // Bounded, so that a return run on the asking thread fails the test instead of hanging it.
    theChanged.wait_for(hold, std::chrono::seconds(5), [] { return !theHeld; });
}

// Waits, at most 10 s, until that many returns have started.
bool WaitForRuns(int runs)
{
    std::unique_lock<std::mutex> hold(theLock);
    return theChanged.wait_for(hold, std::chrono::seconds(10), [&] { return theRuns >= runs; });
}

TEST(MemoryReturnTest, AsksReturnAtOnceAndTheWorkerServesThemAfterTheOneRunning)
{
    {
        std::lock_guard<std::mutex> hold(theLock);
        theRuns = 0;
        theHeld = true;
    }
    WorkerQueue queue(1, "test");
    queue.Start();
    SetMemoryReturnQueue(&queue);
    SetMemoryReturnFunction(HeldReturn);
    ReturnFreeMemorySoon();
    ASSERT_TRUE(WaitForRuns(1)) << "the first return never started";
    EXPECT_NE(theRunner, std::this_thread::get_id());
    // Asked while the first one is held: the asks return, and one return follows for them all.
    ReturnFreeMemorySoon();
    ReturnFreeMemorySoon();
    {
        std::lock_guard<std::mutex> hold(theLock);
        EXPECT_EQ(theRuns, 1);
        theHeld = false;
    }
    theChanged.notify_all();
    ASSERT_TRUE(WaitForRuns(2)) << "the asks made meanwhile were not served";
    // The worker goes back to waiting; nothing else asked, nothing else runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> hold(theLock);
        EXPECT_EQ(theRuns, 2);
    }
    SetMemoryReturnQueue(nullptr);
    SetMemoryReturnFunction(nullptr);
}

long long theClockMs = 0;
long long FakeClock()
{
    return theClockMs;
}
int theCountedReturns = 0;
void CountReturn()
{
    ++theCountedReturns;
}

// With no thread to serve them, the asks are served on the asking thread at most once per
// spacing, however often they come: whether no queue was set or its thread could not start.
TEST(MemoryReturnTest, WithoutAThreadTheCallerReturnsAtMostOncePerSpacing)
{
    SetMemoryReturnFunction(CountReturn);
    WorkerThreadSetStartsFail(true);
    WorkerQueue unserved(1, "test");
    unserved.Start();
    WorkerThreadSetStartsFail(false);
    ASSERT_EQ(unserved.Threads(), 0u);
    for (WorkerQueue* queue : {static_cast<WorkerQueue*>(nullptr), &unserved})
    {
        SCOPED_TRACE(queue == nullptr ? "no queue" : "a queue with no thread");
        SetMemoryReturnQueue(queue);
        theClockMs = 1000;
        theCountedReturns = 0;
        SetMemoryReturnClock(FakeClock);
        // (time of the ask, returns counted after it)
        const std::pair<long long, int> asks[] = {
            {1000, 1}, {1001, 1}, {1020, 1},  {5999, 1},
            {6000, 2}, {6040, 2}, {10999, 2}, {11000, 3},
        };
        for (const auto& [at, returns] : asks)
        {
            theClockMs = at;
            ReturnFreeMemorySoon();
            EXPECT_EQ(theCountedReturns, returns) << "asked at " << at << " ms";
        }
    }
    SetMemoryReturnQueue(nullptr);
    SetMemoryReturnClock(nullptr);
    SetMemoryReturnFunction(nullptr);
}

}  // namespace
