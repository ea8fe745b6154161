/*
 * A mutex-guarded deque takes blocks from any thread, and the draining thread swaps it out whole
 * before running anything.
 */
#include "platform/foundation/MainThreadQueue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

struct Queue
{
    std::mutex mutex;
    std::deque<std::function<void()>> blocks;
};

// Never destroyed: detached workers may still post while the process exits.
Queue& mainQueue()
{
    static Queue* queue = new Queue;
    return *queue;
}

} // namespace

void MainThreadQueue::post(std::function<void()> block)
{
    if (!block)
        return;
    Queue& queue = mainQueue();
    std::lock_guard<std::mutex> guard(queue.mutex);
    queue.blocks.push_back(std::move(block));
}

size_t MainThreadQueue::drain()
{
    Queue& queue = mainQueue();
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> guard(queue.mutex);
        // Swapping leaves the lock free while blocks run, so a block may itself call post without
        // deadlocking; its new block lands in the emptied deque.
        ready.swap(queue.blocks);
    }
    for (std::function<void()>& block : ready)
        block();
    return ready.size();
}
