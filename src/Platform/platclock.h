// The game's monotonic millisecond clock. Tests replace it to drive time by hand.
#pragma once

#include <cstdint>

using PlatClockFunction = int64_t (*)();

// Milliseconds since an arbitrary start; never goes backwards. Any thread.
int64_t PlatNowMs();
// Replaces the clock (null restores the system's). Set it before the clock's readers start.
void PlatSetClock(PlatClockFunction clock);
