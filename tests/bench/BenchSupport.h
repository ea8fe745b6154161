#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The start of every benchmark program: Google Benchmark's flags, with the repetitions of all
// benchmarks interleaved at random by default, so that load from other processes disturbs both
// sides of a ratio alike. A flag on the command line still wins.
void initializeBenchmarks(int argc, char** argv);

// `size` pseudo-random bytes (xorshift32), the same on every call: data that no codec or cache
// makes cheaper than it is.
std::vector<uint8_t> noiseBytes(size_t size);
