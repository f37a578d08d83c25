#include "Utilities/memoryusage.h"

#include "Utilities/workers.h"

#include <malloc.h>

#include <atomic>
#include <fstream>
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
    if (theReturnWaiting.exchange(true))
        return;
    if (WorkerQueue* queue = theReturnQueue.load())
        queue->Post(RunReturn);
    else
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
