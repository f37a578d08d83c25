/*
 * Starts the background queues and the load thread, and lends the queues to their users between
 * Start and Stop.
 */
#include "Main/workerthreads.h"

#include "Main/image.h"
#include "Utilities/memoryusage.h"

#include <algorithm>

namespace {
// The dolls on a screen change face together: a few pictures at once.
unsigned UnpackingThreads()
{
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1; 8 gives 3.
    return std::min(3u, std::max(1u, std::thread::hardware_concurrency()));
}
}  // namespace

RenaiWorkerThreads::RenaiWorkerThreads()
    : myUnpacking(UnpackingThreads(), "unpack"), myMemoryReturn(1, "memory-return")
{}

RenaiWorkerThreads::~RenaiWorkerThreads()
{
    Stop();
}

void RenaiWorkerThreads::Start()
{
    myUnpacking.Start();
    myMemoryReturn.Start();
    RenaiSetUnpackQueue(&myUnpacking);
    SetMemoryReturnQueue(&myMemoryReturn);
}

void RenaiWorkerThreads::StartLoad(std::function<void()> load)
{
    // myLoad holds one thread, so an earlier load is waited for first.
    if (myLoad.joinable())
        myLoad.join();
    if (!WorkerThreadStart(myLoad, "load", load))
        load();
}

void RenaiWorkerThreads::Stop()
{
    // The users lose their queues before these stop, so no new work goes to a stopped queue.
    RenaiSetUnpackQueue(nullptr);
    SetMemoryReturnQueue(nullptr);
    if (myLoad.joinable())
        myLoad.join();
    myUnpacking.Stop();
    myMemoryReturn.Stop();
}

unsigned RenaiWorkerThreads::Threads() const
{
    return myUnpacking.Threads() + myMemoryReturn.Threads() + (myLoad.joinable() ? 1u : 0u);
}
