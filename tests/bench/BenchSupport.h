#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

// The start of every benchmark program: Google Benchmark's flags, with the repetitions of all
// benchmarks interleaved at random by default, so that load from other processes disturbs both
// sides of a ratio alike. A flag on the command line still wins.
void initializeBenchmarks(int argc, char** argv);

// `size` pseudo-random bytes (xorshift32), the same on every call: data that no codec or cache
// makes cheaper than it is.
std::vector<uint8_t> noiseBytes(size_t size);

// A fresh folder "kqbench-XXXXXX" in the temporary folder; "" when it cannot be made. Whoever
// asked removes it.
std::string makeScratchFolder();

// Removes whatever is at path and makes it an empty folder again; errors are ignored, so that a
// benchmark's next step reports what went wrong.
void emptyFolder(const std::string& path);

// `count` small XML presets as a plug-in bundle holds them, 100 to a folder:
// folder/Bank<n>/preset<i>.xml, each of 1 to 2 KiB, the same on every call.
void writePresets(const std::string& folder, int count);

// Starts a program found on PATH with an argument vector and this process's environment, its
// standard output going to `output` (created or emptied): its process id, or -1.
pid_t startCommand(const std::vector<std::string>& arguments, const std::string& output = "/dev/null");
// As startCommand, and waits for it: its exit status, or -1 when it could not run or did not
// exit.
int runCommand(const std::vector<std::string>& arguments, const std::string& output = "/dev/null");
