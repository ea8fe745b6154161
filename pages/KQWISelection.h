#pragma once

#include <vector>

class KQWITreeEntry;

// What is ticked in a product tree. The page zeroes the counts, clears `hovered` and empties
// `tickedRows` before it hands the record to the tree again.
struct KQWISelection
{
    // Product rows that may be ticked (offering a ticked format), search-hidden ones included.
    int selectable = 0;
    int ticked = 0;
    // The same counts for rows whose product has AAX DSP.
    int selectableDsp = 0;
    int tickedDsp = 0;
    // The entry whose row the pointer last entered; null when none.
    KQWITreeEntry* hovered = nullptr;
    // The ticked product rows in the order they were ticked; the tree owns the entries.
    std::vector<KQWITreeEntry*> tickedRows;
};
