/*
 * Counts a routine before its thread exists and uncounts it as the last thing its thread does. One
 * mutex guards the count, and one condition variable wakes the waiters. Each thread gets its
 * routine and argument in a heap record, which it copies and frees first.
 */
#include "services/KQWorkerGroup.h"

#include "services/KQThread.h"

#include <chrono>

namespace {

struct RoutineStart
{
    KQWorkerGroup* group;
    KQWorkerGroup::Routine routine;
    void* arg;
};

} // namespace

KQWorkerGroup::~KQWorkerGroup()
{
    wait();
}

bool KQWorkerGroup::start(Routine routine, void* arg)
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++count;
    }
    // The new thread frees this record; start frees it only when no thread was made.
    auto* start = new RoutineStart{this, routine, arg};
    const KQThread thread(runRoutine, start);
    if (thread.started())
        return true;
    delete start;
    finished();
    return false;
}

bool KQWorkerGroup::waitFor(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return count == 0; });
}

void KQWorkerGroup::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return count == 0; });
}

int KQWorkerGroup::running()
{
    std::lock_guard<std::mutex> guard(mutex);
    return count;
}

void* KQWorkerGroup::runRoutine(void* start)
{
    const RoutineStart routine = *static_cast<RoutineStart*>(start);
    delete static_cast<RoutineStart*>(start);
    routine.routine(routine.arg);
    routine.group->finished();
    return nullptr;
}

void KQWorkerGroup::finished()
{
    std::lock_guard<std::mutex> guard(mutex);
    --count;
    // Notified under the lock, so a destructor waiting for zero cannot return and destroy the
    // condition variable during this call.
    changed.notify_all();
}
