// Worker threads: the one way the client starts a thread that works for it, and the queue of
// tasks most of them serve. A thread that cannot start is no error: its work is done on the
// calling thread instead. Which threads there are, what each owns and may touch, is listed at
// their owner (Main/workerthreads.h).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Starts thread running work, named name (a literal of at most 15 characters) for a debugger
// and the system's thread lists. False, with thread left empty, when the system cannot start one
// (std::system_error) or the test seam says so: the caller then does the work itself.
bool WorkerThreadStart(std::thread& thread, const char* name, std::function<void()> work);
// Names the calling thread as WorkerThreadStart names the threads it starts.
void WorkerThreadSetName(const char* name);
// Tests: every start fails while set, as when the system has no threads left to give.
void WorkerThreadSetStartsFail(bool fail);
// Tests: the threads WorkerThreadStart has started so far.
unsigned WorkerThreadStarts();

// Tasks run in the order posted, by up to a number of threads that Start starts and Stop joins.
// A task posted while no thread runs (before Start, after Stop, or when none could start) runs
// on the caller before Post returns. Start, Stop and the destructor belong to the owner's thread;
// Post may be called from any thread.
class WorkerQueue
{
public:
    // name: its threads' (WorkerThreadStart).
    WorkerQueue(unsigned threads, const char* name);
    ~WorkerQueue();  // stops
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    // Starts the threads not running yet; those the system will not give are done without.
    void Start();
    // The tasks still waiting run on the caller, a task under way finishes on its thread, and the
    // threads are joined. Posts from then on run on their caller until Start.
    void Stop();
    void Post(std::function<void()> task);
    unsigned Threads() const;

private:
    void Run();

    const unsigned myWanted;
    const char* const myName;
    mutable std::mutex myLock;
    std::condition_variable myWake;
    std::deque<std::function<void()>> myTasks;  // guarded by myLock
    bool myStopping = false;                    // guarded by myLock
    unsigned myRunning = 0;                     // threads started and not stopped; guarded
    std::vector<std::thread> myThreads;         // the owner's thread only
};
