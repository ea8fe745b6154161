#include "services/KQThread.h"

#include <gtest/gtest.h>

#include <future>

namespace {

void* fulfil(void* arg)
{
    static_cast<std::promise<pthread_t>*>(arg)->set_value(pthread_self());
    return nullptr;
}

TEST(KQThreadTest, RunsTheRoutineWithItsArgumentOnAThreadOfItsOwn)
{
    std::promise<pthread_t> ran;
    std::future<pthread_t> ranOn = ran.get_future();
    KQThread* thread = new KQThread(fulfil, &ran);
    ASSERT_EQ(std::future_status::ready, ranOn.wait_for(std::chrono::seconds(10)));
    const pthread_t worker = ranOn.get();
    EXPECT_FALSE(pthread_equal(worker, pthread_self()));
    EXPECT_TRUE(pthread_equal(worker, thread->getHandle()));
    EXPECT_EQ(0, thread->terminate());
    // The object may go at once; the detached thread does not need it.
    delete thread;
}

} // namespace
