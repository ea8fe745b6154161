#pragma once

#include <pthread.h>

// A worker thread that runs routine(arg) from construction on. Created with `new` and never
// freed; nothing waits for the thread, which is detached, and the object may go away while it
// runs.
class KQThread
{
public:
    typedef void* (*Routine)(void*);

    KQThread(Routine routine, void* arg);
    virtual ~KQThread();

    virtual pthread_t getHandle();
    virtual int terminate();

private:
    pthread_t handle{};
};
