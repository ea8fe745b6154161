#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

// Collects the (page id, result) pairs a page reports, from any thread; install it with
// page->setResultCallback(&PageResults::callback, &results).
class PageResults
{
public:
    static void callback(void* context, int& pageId, int& result)
    {
        auto* self = static_cast<PageResults*>(context);
        std::lock_guard<std::mutex> guard(self->mutex);
        self->pairs.emplace_back(pageId, result);
        self->reported.notify_all();
    }

    std::vector<std::pair<int, int>> all()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return pairs;
    }

    // False when fewer than `count` results arrived within the time.
    bool waitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return reported.wait_for(lock, limit, [&] { return pairs.size() >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<std::pair<int, int>> pairs;
};
