#include "base/KQOrderedGroups.h"

#include <atomic>
#include <system_error>
#include <thread>

size_t KQOrderedGroups::run(const std::vector<std::vector<size_t>>& groups, size_t end, unsigned threads,
                            const std::function<bool(size_t item, unsigned worker)>& work)
{
    std::atomic<size_t> nextGroup{0};
    // Only ever lowered, so an item above it is above the final failure too.
    std::atomic<size_t> firstFailure{end};
    const auto serve = [&](unsigned worker) {
        for (size_t group = nextGroup++; group < groups.size(); group = nextGroup++) {
            for (const size_t item : groups[group]) {
                if (item > firstFailure.load())
                    break;
                if (work(item, worker))
                    continue;
                size_t lowest = firstFailure.load();
                while (item < lowest && !firstFailure.compare_exchange_weak(lowest, item)) {
                }
                break;
            }
        }
    };

    std::vector<std::thread> helpers;
    for (unsigned worker = 1; worker < threads && worker < groups.size(); ++worker) {
        try {
            helpers.emplace_back(serve, worker);
        } catch (const std::system_error&) {
            // No thread to be had: the ones running, the calling one among them, do it all.
            break;
        }
    }
    serve(0);
    for (std::thread& helper : helpers)
        helper.join();
    return firstFailure.load();
}
