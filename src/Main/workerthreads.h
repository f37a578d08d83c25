// The client's worker threads, in one owner. The client holds one for its runs: each run starts
// the owned threads before its load, and its clean-up stops and joins them before the toolkit,
// the data files and the GL context go. A thread the system will not start leaves its work to
// the thread that asks for it (Utilities/workers.h), which is slower, never wrong.
//
// Every thread the game starts, the name a debugger shows for it, what it owns and what it may
// touch:
// - The load thread ("load"; owned here; one a run). Builds the run: the engine, the toolkit and its
//   windows, the fonts, the main datafile, the screens. Holds the GL context while it loads and
//   releases it before its last window actions; until then the main thread touches only the
//   progress fields, under the client's progress mutex. A quit waits for it. When it cannot
//   start, the main thread loads before its loop, without showing the load window.
// - The unpacking threads ("unpack"; owned here; up to 3). Unpack a picture's packed pixels ahead of its
//   draw: read the shared packed bytes, write the job's pixels under the job's lock. No GL, no
//   toolkit, no logger. Without them the picture is unpacked on the spot.
// - The memory-return thread ("memory-return"; owned here; 1). Hands freed heap pages back (malloc_trim); touches
//   nothing else. Without it the return runs on the main thread.
// - The decoding helpers ("doll-decode"; owned by one doll datafile's read, on the thread that
//   makes the doll; up to 5, started with its first picture to decode). Decode and pack the PNG
//   pictures the reader hands them, those it does not keep as they are (an RGBA PNG is unpacked
//   from its file bytes): loadpng and memory bitmaps only. Joined before the read returns;
//   without them the reader decodes.
// - The wait box's loader ("wait-box-load"; owned by the wait box; one a burst of names). Loads resources into
//   the data files' cache, which is safe from any thread, pops the box's list under its mutex
//   and writes the log. The box waits for it when it goes, which the game screen's end does before these
//   threads stop; a loader that cannot start leaves the burst to the main thread.
// - The sound driver's update thread ("sound-mixer"; owned by the data-file layer). Runs the media library's
//   background functions (the sound mixer) every 10 ms under its own mutex; the music and voice
//   streams are advanced by the audio tasks' ticks on the main thread. Started by the data
//   files' start and joined by their clean-up.
// - The document opener's waiter ("doc-reaper"; owned by no one: detached). Reaps the viewer process the game
//   started, which may outlive the game; touches nothing else.
#pragma once

#include "Utilities/workers.h"

#include <functional>
#include <thread>

class RenaiWorkerThreads
{
public:
    RenaiWorkerThreads();
    ~RenaiWorkerThreads();  // stops
    RenaiWorkerThreads(const RenaiWorkerThreads&) = delete;
    RenaiWorkerThreads& operator=(const RenaiWorkerThreads&) = delete;

    // Starts the unpacking and memory-return threads and hands their queues to their users.
    void Start();
    // Runs load on the load thread, or on the caller, before returning, when none can start.
    void StartLoad(std::function<void()> load);
    // Takes the queues back from their users and joins every thread it started (the load thread
    // has ended or is about to). Their work is done on the asking thread from then on.
    void Stop();

    // Threads running: the unpacking and memory-return threads, and a load thread not joined.
    unsigned Threads() const;

private:
    WorkerQueue myUnpacking;
    WorkerQueue myMemoryReturn;
    std::thread myLoad;
};
