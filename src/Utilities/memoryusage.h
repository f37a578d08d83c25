// The process's memory as the kernel and the allocator see it, for the run-again checks:
// resident and peak resident size, and the bytes the heap has handed out and not taken back.
#pragma once

#include <cstddef>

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
