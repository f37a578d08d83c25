// The process's memory as the kernel and the allocator see it, for the run-again checks:
// resident and peak resident size, and the bytes the heap has handed out and not taken back.
#pragma once

#include <cstddef>

class WorkerQueue;

struct MemoryUsage
{
    long residentKiB = -1;   // -1 when unknown
    long peakKiB = -1;       // the most resident since the start or the last ResetPeakMemory
    long anonymousKiB = -1;  // resident and not backed by a file (library code is)
    long long heapInUse = -1;
};

MemoryUsage ReadMemoryUsage();
// Starts a new peak from what is resident now; false when the kernel does not allow it.
bool ResetPeakMemory();
// Hands the whole free pages inside the heap back to the system. The allocator keeps freed
// memory for reuse, and what a frame or a scene frees lies between what it keeps, so the heap's
// resident size only grows unless told. Takes milliseconds, tens during a load: not on a tick.
void ReturnFreeMemory();
// The same on the memory-return queue: returns at once. Asks made while a return waits are served
// by it; asks made while a return runs, by one more return after it. Without a queue, or with no
// thread serving it, the return runs on the caller, at most once per
// theCallerMemoryReturnIntervalMs: asks in between are dropped (the main loop asks again within
// that time anyway), so the thread that asks never pays more often than the loop's own cadence.
void ReturnFreeMemorySoon();
constexpr long long theCallerMemoryReturnIntervalMs = 5000;
// The queue the returns run on (not owned; its owner sets it and clears it before it goes).
void SetMemoryReturnQueue(WorkerQueue* queue);
// Tests: what the worker runs instead of ReturnFreeMemory; null restores it.
void SetMemoryReturnFunction(void (*function)());
// Tests: the millisecond clock the returns on the caller are spaced by (null: the system's
// monotonic clock). Setting it forgets the last return on the caller.
void SetMemoryReturnClock(long long (*clock)());
