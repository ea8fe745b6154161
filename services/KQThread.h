#pragma once

#include <pthread.h>

// A detached worker thread that runs routine(arg) from construction on. Nothing joins it, and
// the object may be freed at once, while the routine runs; an owner that must wait for its
// routines starts them through a KQWorkerGroup.
class KQThread
{
public:
    typedef void* (*Routine)(void*);

    KQThread(Routine routine, void* arg);
    virtual ~KQThread();

    virtual pthread_t getHandle();
    virtual int terminate();
    // False when no thread could be made; the routine then never runs.
    bool started() const { return created; }

private:
    pthread_t handle{};
    bool created = false;
};
