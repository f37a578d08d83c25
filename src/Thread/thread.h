// Plain mutexes and detached worker threads over POSIX threads. Nobody joins a thread: it ends by
// returning from its function. Mutexes are not recursive.
#pragma once

#include <pthread.h>

using Mutex = pthread_mutex_t*;  // null: no mutex
using Thread = pthread_t;        // 0: no thread
using ThreadFunction = void* (*)(void*);

Mutex MutexCreate();             // null when it cannot be made
void MutexDestroy(Mutex mutex);  // accepts null
bool MutexIsValid(Mutex mutex);
int MutexAcquire(Mutex mutex);  // 0 on success
int MutexRelease(Mutex mutex);  // 0 on success

// Holds a mutex for its scope.
class MutexLock
{
public:
    explicit MutexLock(Mutex mutex) : myMutex(mutex) { MutexAcquire(myMutex); }
    ~MutexLock() { MutexRelease(myMutex); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex myMutex;
};

// Runs fn(arg) on a new detached thread; 0 when the thread could not be started.
Thread ThreadCreate(ThreadFunction fn, void* arg);
bool ThreadIsValid(Thread thread);
