/*
 * Starts named threads and runs a queue of tasks on them, with the poster's own thread as the
 * fallback. Post looks at the count of running threads under the lock and either queues the task
 * or runs it itself; Run takes tasks from the front until it sees the stop flag. Stop then joins
 * the threads and runs what they left.
 */
#include "Utilities/workers.h"

#include "Utilities/assertion.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace {
std::atomic<bool> theStartsFail{false};
std::atomic<unsigned> theStarts{0};
}  // namespace

bool WorkerThreadStart(std::thread& thread, const char* name, std::function<void()> work)
{
    RENAI_ASSERT(name != nullptr && std::strlen(name) <= 15);
    try
    {
        if (theStartsFail.load())
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused");
        thread = std::thread([name, work = std::move(work)] {
            WorkerThreadSetName(name);
            work();
        });
        // Counted only once the thread exists; a refused start has already left through the catch.
        ++theStarts;
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void WorkerThreadSetName(const char* name)
{
    // Longer names are refused by the system, which keeps 15 characters and the terminator.
    pthread_setname_np(pthread_self(), name);
}

void WorkerThreadSetStartsFail(bool fail)
{
    theStartsFail.store(fail);
}

unsigned WorkerThreadStarts()
{
    return theStarts.load();
}

WorkerQueue::WorkerQueue(unsigned threads, const char* name) : myWanted(threads), myName(name)
{}

WorkerQueue::~WorkerQueue()
{
    Stop();
}

void WorkerQueue::Start()
{
    {
        std::lock_guard<std::mutex> hold(myLock);
        // Cleared before a thread starts, since Run returns at once while it is set.
        myStopping = false;
    }
    while (myThreads.size() < myWanted)
    {
        std::thread thread;
        if (!WorkerThreadStart(thread, myName, [this] { Run(); }))
            break;
        myThreads.push_back(std::move(thread));
        std::lock_guard<std::mutex> hold(myLock);
        ++myRunning;
    }
}

void WorkerQueue::Stop()
{
    {
        std::lock_guard<std::mutex> hold(myLock);
        myStopping = true;
        // Zeroed in the same locked step as the flag, so a Post from here on runs its task itself
        // instead of queueing it for threads that are leaving.
        myRunning = 0;
    }
    myWake.notify_all();
    for (std::thread& thread : myThreads)
        thread.join();
    myThreads.clear();
    // Posted before the stop and not taken by a thread.
    for (;;)
    {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> hold(myLock);
            if (myTasks.empty())
                break;
            task = std::move(myTasks.front());
            myTasks.pop_front();
        }
        task();
    }
}

void WorkerQueue::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> hold(myLock);
        if (myRunning > 0)
        {
            myTasks.push_back(std::move(task));
            // A moved-from function is valid but unspecified, so it is emptied by hand: the test
            // below takes null to mean queued.
            task = nullptr;
        }
    }
    if (task)
        task();
    else
        myWake.notify_one();
}

unsigned WorkerQueue::Threads() const
{
    std::lock_guard<std::mutex> hold(myLock);
    return myRunning;
}

void WorkerQueue::Run()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> hold(myLock);
            myWake.wait(hold, [this] { return myStopping || !myTasks.empty(); });
            // The stop flag goes before waiting tasks; Stop runs those after the joins.
            if (myStopping)
                return;
            task = std::move(myTasks.front());
            myTasks.pop_front();
        }
        task();
    }
}
