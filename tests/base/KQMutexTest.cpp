/*
 * Checks that tryLock fails while another thread holds the mutex and succeeds once it is released,
 * and that two threads incrementing under the lock lose no update.
 */
#include "base/KQMutex.h"

#include <gtest/gtest.h>

#include <thread>

TEST(KQMutexTest, TryLockFailsWhileAnotherThreadHolds)
{
    KQMutex mutex;
    mutex.lock();
    // Starts as true so that only a failed tryLock can clear it.
    bool taken = true;
    std::thread other([&] { taken = mutex.tryLock(); });
    other.join();
    EXPECT_FALSE(taken);
    mutex.unlock();

    std::thread again([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.unlock();
    });
    again.join();
    EXPECT_TRUE(taken);
}

TEST(KQMutexTest, SerialisesWriters)
{
    KQMutex mutex;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            mutex.lock();
            ++counter;
            mutex.unlock();
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(20000, counter);
}
