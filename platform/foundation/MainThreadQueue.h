#pragma once

#include <cstddef>
#include <functional>

// Blocks that other threads hand to the main thread ("post a block to the main queue"). Any
// thread may post; the main thread's loop runs drain() once per pass. A block runs exactly once,
// in posting order, on the thread that drains.
class MainThreadQueue
{
public:
    static void post(std::function<void()> block);
    // Runs every block posted before the call (blocks they post wait for the next pass); returns
    // how many ran.
    static size_t drain();
};
