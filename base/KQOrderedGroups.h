#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Work on numbered items in groups: the items of one group are done one after another in their
// order, while groups proceed side by side (the file nodes of one folder against those of
// another). Failure is as in a plain loop over the items by number: every item below the first
// failing one is done, and none above it is started once the failure is known.
class KQOrderedGroups
{
public:
    // Runs work(item, worker) for the items of every group, each group wholly on one of at most
    // `threads` threads (worker 0 is the calling thread), the groups taken in the order given.
    // Each group lists its items in ascending order. Returns the lowest item for which work
    // returned false, or `end` (above every item) when none did.
    static size_t run(const std::vector<std::vector<size_t>>& groups, size_t end, unsigned threads,
                      const std::function<bool(size_t item, unsigned worker)>& work);
};
