// The main loop's own timing for measuring runs (--test-frame-times FILE): one line per pass of
// the loop with the wall and game-thread CPU time of its ticks, of its frame and of the whole
// pass, the log lines written before and after it and the script line run last, so a long pass
// can be placed in what the game was doing; a pass's start is on the monotonic clock, as a
// profiler's samples can be. Nothing is timed unless a file was opened. Owned by
// whoever opens it (the executable's main); the client only records into it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class RenaiFrameTimes
{
public:
    // A point on the monotonic clock and the calling thread's CPU clock, in nanoseconds.
    struct Stamp
    {
        int64_t wallNs = 0;
        int64_t cpuNs = 0;
        static Stamp Now();
    };

    struct Pass
    {
        Stamp start;         // the pass began
        Stamp ticksDone;     // its ticks ran (none, one or several)
        Stamp frameStart;    // the frame step began (equal to frameEnd when none was asked for)
        Stamp frameEnd;      // it ended
        Stamp end;           // the pass ended
        int ticks = 0;       // ticks run
        bool frame = false;  // a frame was asked for (one that repeats the window is not drawn)
        unsigned long logLinesBefore = 0;
        unsigned long logLinesAfter = 0;
        int scriptLine = 0;  // the input script's line run last, 0 before the first or without
    };

    RenaiFrameTimes() = default;
    RenaiFrameTimes(const RenaiFrameTimes&) = delete;
    RenaiFrameTimes& operator=(const RenaiFrameTimes&) = delete;
    ~RenaiFrameTimes();

    // Starts the file with its column names; false when it cannot be written.
    bool Open(const std::string& path);
    // One line; its own writing comes after the pass's last stamp.
    void Record(const Pass& pass);

private:
    std::FILE* myFile = nullptr;  // owned
};
