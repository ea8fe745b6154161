#pragma once

#include <pthread.h>

// A non-recursive mutex. Owners create it with new and never copy it. Results of the
// pthread calls are not looked at.
class KQMutex
{
public:
    KQMutex();
    virtual ~KQMutex();
    KQMutex(const KQMutex&) = delete;
    KQMutex& operator=(const KQMutex&) = delete;

    virtual void lock();
    // True when it took the mutex; false at once when another thread holds it.
    virtual bool tryLock();
    virtual void unlock();

private:
    pthread_mutex_t* mutex;
};
