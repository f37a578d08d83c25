#include "Utilities/memoryusage.h"

#include <malloc.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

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
// The thread that returns memory when asked. Never destroyed: it may still wait at exit.
class MemoryReturner
{
public:
    MemoryReturner()
    {
        std::thread([this] { Run(); }).detach();
    }

    void Ask()
    {
        {
            std::lock_guard<std::mutex> hold(myLock);
            myAsked = true;
        }
        myWake.notify_one();
    }

    std::atomic<void (*)()> myFunction{nullptr};

private:
    void Run()
    {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> hold(myLock);
                myWake.wait(hold, [this] { return myAsked; });
                myAsked = false;
            }
            void (*function)() = myFunction.load();
            if (function != nullptr)
                function();
            else
                ReturnFreeMemory();
        }
    }

    std::mutex myLock;
    std::condition_variable myWake;
    bool myAsked = false;
};

MemoryReturner& Returner()
{
    static MemoryReturner* const theReturner = new MemoryReturner();
    return *theReturner;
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
    Returner().Ask();
}

void SetMemoryReturnFunction(void (*function)())
{
    Returner().myFunction = function;
}
