#include "platform/foundation/DispatchSemaphore.h"

// Notifies under the lock: a waiter may destroy the semaphore as soon as it returns, and it cannot
// return before the lock is released.
void DispatchSemaphore::signal()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++count;
    condition.notify_one();
}

void DispatchSemaphore::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return count > 0; });
    --count;
}
