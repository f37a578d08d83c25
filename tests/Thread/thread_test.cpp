/*
 * Checks the thread and mutex wrappers by letting several threads update one plain counter under a
 * lock. There is no join, so the test polls an atomic count of finished workers.
 */
#include "Thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Shared by the workers: a counter that only the mutex protects.
struct Work
{
    Mutex mutex = nullptr;
    long counter = 0;
    std::atomic<int> finished{0};
};

constexpr int WORKERS = 4;
constexpr int ROUNDS = 20000;

// Reads and writes the counter in two separate steps, so two workers inside the lock together
// could lose an increment.
void* Worker(void* arg)
{
    Work* work = static_cast<Work*>(arg);
    for (int i = 0; i < ROUNDS; ++i)
    {
        MutexAcquire(work->mutex);
        const long seen = work->counter;
        if (i % 64 == 0)
            std::this_thread::yield();  // widen the window a missing lock would leave open
        work->counter = seen + 1;
        MutexRelease(work->mutex);
    }
    // Comes last because the test may destroy the mutex and leave the scope of work once all
    // workers are counted.
    ++work->finished;
    return nullptr;
}

TEST(ThreadTest, DetachedThreadsShareAMutex)
{
    Work work;
    work.mutex = MutexCreate();
    ASSERT_TRUE(MutexIsValid(work.mutex));

    for (int i = 0; i < WORKERS; ++i)
    {
        const Thread thread = ThreadCreate(Worker, &work);
        ASSERT_TRUE(ThreadIsValid(thread));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (work.finished < WORKERS && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    ASSERT_EQ(work.finished, WORKERS);
    MutexAcquire(work.mutex);
    // Four workers of 20000 rounds must give exactly 80000; a lost update makes it less.
    EXPECT_EQ(work.counter, static_cast<long>(WORKERS) * ROUNDS);
    MutexRelease(work.mutex);
    MutexDestroy(work.mutex);
}

TEST(ThreadTest, NullHandlesAreInvalid)
{
    EXPECT_FALSE(MutexIsValid(nullptr));
    EXPECT_FALSE(ThreadIsValid(0));
    EXPECT_NE(MutexAcquire(nullptr), 0);
    EXPECT_NE(MutexRelease(nullptr), 0);
    MutexDestroy(nullptr);
}

}  // namespace
