#include "services/KQWorkerGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> ran{0};
};

void* waitAtGate(void* arg)
{
    auto* gate = static_cast<Gate*>(arg);
    while (!gate->open.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++gate->ran;
    return nullptr;
}

TEST(KQWorkerGroupTest, WaitEndsWhenEveryRoutineHasReturned)
{
    Gate gate;
    KQWorkerGroup group;
    ASSERT_TRUE(group.start(waitAtGate, &gate));
    ASSERT_TRUE(group.start(waitAtGate, &gate));
    EXPECT_EQ(2, group.running());
    EXPECT_FALSE(group.waitFor(20)) << "the wait is bounded while the routines still run";

    gate.open = true;
    EXPECT_TRUE(group.waitFor(10000));
    EXPECT_EQ(2, gate.ran.load());
    EXPECT_EQ(0, group.running());
    EXPECT_TRUE(group.waitFor(0)) << "an idle group answers at once";
}

TEST(KQWorkerGroupTest, DestructionWaitsForARunningRoutine)
{
    Gate gate;
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open = true;
    });
    {
        KQWorkerGroup group;
        ASSERT_TRUE(group.start(waitAtGate, &gate));
    }
    EXPECT_EQ(1, gate.ran.load());
    opener.join();
}

} // namespace
