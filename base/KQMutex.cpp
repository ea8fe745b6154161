/*
 * Wraps a heap-allocated pthread mutex with default attributes; the destructor frees it, so no
 * thread may hold it then.
 */
#include "base/KQMutex.h"

KQMutex::KQMutex() : mutex(new pthread_mutex_t)
{
    pthread_mutex_init(mutex, nullptr);
}

KQMutex::~KQMutex()
{
    pthread_mutex_destroy(mutex);
    delete mutex;
}

void KQMutex::lock()
{
    pthread_mutex_lock(mutex);
}

bool KQMutex::tryLock()
{
    return pthread_mutex_trylock(mutex) == 0;
}

void KQMutex::unlock()
{
    pthread_mutex_unlock(mutex);
}
