#pragma once

#include <condition_variable>
#include <mutex>

// A counting semaphore in the manner of a dispatch semaphore: signal raises the count and wakes
// one waiter, wait blocks until the count is above zero and then lowers it. Any thread may call
// either.
class DispatchSemaphore
{
public:
    explicit DispatchSemaphore(long initialCount = 0) : count(initialCount) {}
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    void signal();
    // Without a time limit; the caller relies on someone signalling.
    void wait();

private:
    std::mutex mutex;
    std::condition_variable condition;
    long count;
};
