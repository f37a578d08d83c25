/*
 * Reads time through an atomic function pointer that starts at the steady clock, so a replacement
 * takes effect for later calls without a lock.
 */
#include "Platform/platclock.h"

#include <atomic>
#include <chrono>

namespace {

int64_t SystemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<PlatClockFunction> theClock{&SystemNowMs};

}  // namespace

int64_t PlatNowMs()
{
    return theClock.load(std::memory_order_acquire)();
}

void PlatSetClock(PlatClockFunction clock)
{
    theClock.store(clock ? clock : &SystemNowMs, std::memory_order_release);
}
