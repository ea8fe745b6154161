#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

// A process id names a process only while it lives; the kernel's start time of the process
// (clock ticks since boot) tells a reused id apart. False when the process does not exist.
bool processStartTime(pid_t pid, uint64_t& startTime);

// The path of the process's executable as the kernel reports it (/proc/<pid>/exe); empty when it
// cannot be read.
std::string processExecutablePath(pid_t pid);
