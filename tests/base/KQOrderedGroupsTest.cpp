#include "base/KQOrderedGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// Every call, in the order the calls began.
struct Calls
{
    std::mutex mutex;
    std::vector<std::pair<size_t, unsigned>> made;

    void add(size_t item, unsigned worker)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        made.emplace_back(item, worker);
    }
};

const std::vector<std::vector<size_t>> groups = {{0, 3, 6, 9}, {1, 4, 7}, {2, 5, 8, 10, 11}};

} // namespace

TEST(KQOrderedGroupsTest, EachGroupRunsInOrderOnOneWorker)
{
    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        Calls calls;
        EXPECT_EQ(12u, KQOrderedGroups::run(groups, 12, threads, [&](size_t item, unsigned worker) {
                      calls.add(item, worker);
                      return true;
                  }));
        ASSERT_EQ(12u, calls.made.size());
        for (const std::vector<size_t>& group : groups) {
            std::vector<size_t> seen;
            std::set<unsigned> workers;
            for (const auto& [item, worker] : calls.made) {
                if (std::find(group.begin(), group.end(), item) != group.end()) {
                    seen.push_back(item);
                    workers.insert(worker);
                }
            }
            EXPECT_EQ(group, seen);
            EXPECT_EQ(1u, workers.size());
            EXPECT_LT(*workers.begin(), threads);
        }
    }
}

// As a plain loop by number would end: every item below the first failure was done.
TEST(KQOrderedGroupsTest, EndsAtTheLowestFailingItem)
{
    for (int round = 0; round < 200; ++round) {
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(threads);
            Calls calls;
            const size_t first = KQOrderedGroups::run(groups, 12, threads, [&](size_t item, unsigned worker) {
                calls.add(item, worker);
                return item != 7 && item != 5 && item != 10;
            });
            ASSERT_EQ(5u, first);
            std::set<size_t> done;
            for (const auto& call : calls.made)
                done.insert(call.first);
            for (size_t item = 0; item <= 5; ++item)
                EXPECT_EQ(1u, done.count(item)) << item;
            // Nothing after a failure in the same group.
            EXPECT_EQ(0u, done.count(8));
            EXPECT_EQ(0u, done.count(11));
        }
    }
    EXPECT_EQ(0u, KQOrderedGroups::run({}, 0, 4, [](size_t, unsigned) { return false; }));
}
