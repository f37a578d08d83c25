#include "Utilities/memoryusage.h"

#include "Utilities/workers.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <limits>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BQ_ASAN_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BQ_ASAN_HEAP 1
#endif
#ifdef BQ_ASAN_HEAP
// From the sanitizer runtime's allocator interface (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
// The queue the returns run on (not owned); none: on the asking thread.
std::atomic<WorkerQueue*> theReturnQueue{nullptr};
// A return is posted and has not begun: asks meanwhile are served by it.
std::atomic<bool> theReturnWaiting{false};
std::atomic<void (*)()> theReturnFunction{nullptr};
std::atomic<long long (*)()> theReturnClock{nullptr};
// When a return last ran on the asking thread; none yet: the lowest value.
constexpr long long theNever = std::numeric_limits<long long>::min();
std::atomic<long long> theLastCallerReturn{theNever};

long long ReturnClockNow()
{
    if (long long (*clock)() = theReturnClock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RunReturn()
{
    theReturnWaiting.store(false);
    void (*function)() = theReturnFunction.load();
    if (function != nullptr)
        function();
    else
        ReturnFreeMemory();
}

long long HeapInUse()
{
#ifdef BQ_ASAN_HEAP
    // The sanitizer's allocator replaces malloc; its own count is the one that means anything.
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}
}  // namespace

MemoryUsage ReadMemoryUsage()
{
    MemoryUsage usage;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
    {
        if (line.compare(0, 6, "VmRSS:") == 0)
            usage.residentKiB = std::stol(line.substr(6));
        else if (line.compare(0, 6, "VmHWM:") == 0)
            usage.peakKiB = std::stol(line.substr(6));
        else if (line.compare(0, 8, "RssAnon:") == 0)
            usage.anonymousKiB = std::stol(line.substr(8));
    }
    usage.heapInUse = HeapInUse();
    return usage;
}

bool ResetPeakMemory()
{
    // "5" resets the peak resident size to the current one (Linux 4.0 and later).
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

void ReturnFreeMemory()
{
    malloc_trim(0);
}

void ReturnFreeMemorySoon()
{
    WorkerQueue* queue = theReturnQueue.load();
    if (queue != nullptr && queue->Threads() > 0)
    {
        if (!theReturnWaiting.exchange(true))
            queue->Post(RunReturn);
        return;
    }
    const long long now = ReturnClockNow();
    const long long last = theLastCallerReturn.load();
    if (last != theNever && now - last < theCallerMemoryReturnIntervalMs)
        return;
    theLastCallerReturn.store(now);
    RunReturn();
}

void SetMemoryReturnQueue(WorkerQueue* queue)
{
    theReturnQueue.store(queue);
}

void SetMemoryReturnFunction(void (*function)())
{
    theReturnFunction.store(function);
}

void SetMemoryReturnClock(long long (*clock)())
{
    theReturnClock.store(clock);
    theLastCallerReturn.store(theNever);
}
