#include "Utilities/workers.h"
#include "../threadname.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts refused for the scope, as when the system has no threads left to give.
struct StartsFail
{
    explicit StartsFail(bool fail) { WorkerThreadSetStartsFail(fail); }
    ~StartsFail() { WorkerThreadSetStartsFail(false); }
};

// Waits, at most 10 s, until done() holds under the lock.
template <typename Done>
bool WaitUntil(std::mutex& lock, Done done)
{
    for (int wait = 0; wait < 10000; ++wait)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (done())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Every task posted runs once, in the order posted: on the queue's threads, which carry its
// name, or on the caller when none could start. Once stopped, the queue has no thread and tasks
// run on the caller.
TEST(WorkerQueueTest, TasksRunOnItsThreadOrOnTheCallerWhenNoneStarts)
{
    for (const bool fail : {false, true})
    {
        SCOPED_TRACE(fail ? "starts fail" : "starts succeed");
        StartsFail starts(fail);
        std::mutex lock;
        std::vector<int> ran;
        std::vector<std::thread::id> where;
        std::string name;
        const unsigned started = WorkerThreadStarts();
        WorkerQueue queue(1, "queue-of-tests");
        queue.Start();
        EXPECT_EQ(queue.Threads(), fail ? 0u : 1u);
        EXPECT_EQ(WorkerThreadStarts() - started, fail ? 0u : 1u);
        for (int i = 0; i < 200; ++i)
            queue.Post([&, i] {
                std::lock_guard<std::mutex> hold(lock);
                ran.push_back(i);
                where.push_back(std::this_thread::get_id());
                name = CurrentThreadName();
            });
        if (fail)
        {
            EXPECT_EQ(ran.size(), 200u) << "run before Post returned";
        }
        // Tasks still waiting at the stop would run on the stopping thread.
        EXPECT_TRUE(WaitUntil(lock, [&] { return ran.size() == 200; }));
        queue.Stop();
        EXPECT_EQ(queue.Threads(), 0u);
        ASSERT_EQ(ran.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(ran[i], i);
        if (fail)
            EXPECT_EQ(where.front(), std::this_thread::get_id());
        else
            EXPECT_NE(where.front(), std::this_thread::get_id());
        EXPECT_EQ(name == "queue-of-tests", !fail) << name;

        queue.Post([&] { where.push_back(std::this_thread::get_id()); });
        EXPECT_EQ(where.back(), std::this_thread::get_id()) << "after the stop";
    }
}

// A queue is started again after a stop, and several threads share its tasks; a stop leaves no
// task undone.
TEST(WorkerQueueTest, RestartedQueueRunsOnItsThreadsAgain)
{
    WorkerQueue queue(3, "test");
    queue.Start();
    queue.Stop();
    queue.Start();
    EXPECT_EQ(queue.Threads(), 3u);
    std::mutex lock;
    std::vector<std::thread::id> where;
    for (int i = 0; i < 50; ++i)
        queue.Post([&] {
            std::lock_guard<std::mutex> hold(lock);
            where.push_back(std::this_thread::get_id());
        });
    EXPECT_TRUE(WaitUntil(lock, [&] { return where.size() == 50; }));
    queue.Stop();
    ASSERT_EQ(where.size(), 50u);
    EXPECT_NE(where.front(), std::this_thread::get_id());

    // Stopped with tasks waiting: each still runs, once.
    queue.Start();
    std::vector<int> runs(500, 0);
    for (int i = 0; i < 500; ++i)
        queue.Post([&, i] {
            std::lock_guard<std::mutex> hold(lock);
            ++runs[i];
        });
    queue.Stop();
    EXPECT_EQ(runs, std::vector<int>(500, 1));
}

}  // namespace
