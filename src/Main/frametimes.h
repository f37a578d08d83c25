// The main loop's own timing for measuring runs (--test-frame-times FILE): one line per pass of
// the loop with the wall and game-thread CPU time of its ticks, of its frame and of the whole
// pass, the log lines written before and after it, the script line run last and what the window
// shows after it, so a long pass can be placed in what the game was doing and on what screen; a
// pass's start is on the monotonic clock, as a profiler's samples can be. Nothing is timed unless
// a file was opened. Owned by whoever opens it (the executable's main); the client only records
// into it.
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

    // What the window shows after a pass: black (the fader covers it whole), the picture it
    // showed before (no frame drawn, or one that changed nothing), or a changed picture.
    enum class Shown
    {
        Black = 0,
        Unchanged = 1,
        Changed = 2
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
        Shown shown = Shown::Unchanged;  // what the window shows once the pass is done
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
