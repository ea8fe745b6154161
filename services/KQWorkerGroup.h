#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Counts the KQThread routines that one owner started, so that the owner can wait for them
// before it frees what they use. Any thread may start routines and wait; a routine must never
// wait for its own group.
class KQWorkerGroup
{
public:
    using Routine = void* (*)(void*);

    KQWorkerGroup() = default;
    KQWorkerGroup(const KQWorkerGroup&) = delete;
    KQWorkerGroup& operator=(const KQWorkerGroup&) = delete;
    // Waits without bound: each routine touches its group once more after it returned, so the
    // group never goes before its routines.
    ~KQWorkerGroup();

    // Runs routine(arg) on a new KQThread. False, and the routine never runs, when no thread
    // could be made.
    bool start(Routine routine, void* arg);
    // Blocks until every started routine has returned or `milliseconds` have passed; true when
    // none runs any more.
    bool waitFor(uint32_t milliseconds);
    // Blocks until every started routine has returned.
    void wait();
    int running();

private:
    static void* runRoutine(void* start);
    void finished();

    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};
