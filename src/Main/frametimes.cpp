/*
 * Writes one text row per recorded pass with its wall time and thread CPU time, taken as
 * differences between stamps; Record does nothing unless Open has succeeded.
 */
#include "Main/frametimes.h"

#include <ctime>

namespace {
int64_t Nanoseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    // Widened before multiplying: 3 s is already 3000000000 ns, too much for 32 signed bits.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

long Microseconds(const RenaiFrameTimes::Stamp& from, const RenaiFrameTimes::Stamp& to, bool cpu)
{
    // Rounds toward zero: 1999 ns gives 1.
    return static_cast<long>(((cpu ? to.cpuNs - from.cpuNs : to.wallNs - from.wallNs)) / 1000);
}
}  // namespace

RenaiFrameTimes::Stamp RenaiFrameTimes::Stamp::Now()
{
    // The monotonic clock does not jump when the system time is set. CPU time is per thread, so
    // stamps to be compared must come from the same thread.
    return {Nanoseconds(CLOCK_MONOTONIC), Nanoseconds(CLOCK_THREAD_CPUTIME_ID)};
}

RenaiFrameTimes::~RenaiFrameTimes()
{
    if (myFile != nullptr)
        std::fclose(myFile);
}

bool RenaiFrameTimes::Open(const std::string& path)
{
    myFile = std::fopen(path.c_str(), "w");
    if (myFile == nullptr)
        return false;
    // Written out a few hundred passes at a time, not at every pass.
    std::setvbuf(myFile, nullptr, _IOFBF, 1 << 16);
    std::fprintf(myFile,
                 "# start_ms ticks tick_wall_us tick_cpu_us frame frame_wall_us frame_cpu_us "
                 "pass_wall_us pass_cpu_us log_lines_before log_lines_after script_line "
                 "shown\n");
    return true;
}

void RenaiFrameTimes::Record(const Pass& pass)
{
    if (myFile == nullptr)
        return;
    // The values follow the column order of the header in Open; change both together.
    std::fprintf(myFile, "%.3f %d %ld %ld %d %ld %ld %ld %ld %lu %lu %d %d\n",
                 static_cast<double>(pass.start.wallNs) / 1e6, pass.ticks,
                 Microseconds(pass.start, pass.ticksDone, false),
                 Microseconds(pass.start, pass.ticksDone, true), pass.frame ? 1 : 0,
                 Microseconds(pass.frameStart, pass.frameEnd, false),
                 Microseconds(pass.frameStart, pass.frameEnd, true),
                 Microseconds(pass.start, pass.end, false),
                 Microseconds(pass.start, pass.end, true), pass.logLinesBefore, pass.logLinesAfter,
                 pass.scriptLine, static_cast<int>(pass.shown));
}
