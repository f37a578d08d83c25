/*
 * Puts pthread mutexes and detached threads behind calls that accept a null mutex; MutexCreate
 * allocates what MutexDestroy has to free, and a failure comes back as null, 0 or a nonzero code.
 */
#include "Thread/thread.h"

#include "Utilities/assertion.h"

#include <new>

Mutex MutexCreate()
{
    Mutex mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex != nullptr && pthread_mutex_init(mutex, nullptr) != 0)
    {
        // Initialisation failed, so there is nothing for pthread_mutex_destroy to undo; only the
        // memory is returned.
        delete mutex;
        mutex = nullptr;
    }
    return mutex;
}

void MutexDestroy(Mutex mutex)
{
    if (mutex == nullptr)
        return;
    pthread_mutex_destroy(mutex);
    delete mutex;
}

bool MutexIsValid(Mutex mutex)
{
    return mutex != nullptr;
}

int MutexAcquire(Mutex mutex)
{
    return mutex != nullptr ? pthread_mutex_lock(mutex) : -1;
}

int MutexRelease(Mutex mutex)
{
    return mutex != nullptr ? pthread_mutex_unlock(mutex) : -1;
}

Thread ThreadCreate(ThreadFunction fn, void* arg)
{
    pthread_attr_t attributes;
    int returnVal = pthread_attr_init(&attributes);
    RENAI_ASSERT(!returnVal);
    returnVal = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    RENAI_ASSERT(!returnVal);
    Thread thread = 0;
    // pthread_create leaves the id undefined on failure, so it is set back to 0 for ThreadIsValid.
    if (pthread_create(&thread, &attributes, fn, arg) != 0)
        thread = 0;
    returnVal = pthread_attr_destroy(&attributes);
    RENAI_ASSERT(!returnVal);
    return thread;
}

bool ThreadIsValid(Thread thread)
{
    return thread != 0;
}
