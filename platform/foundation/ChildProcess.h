#pragma once

#include <string>
#include <vector>

// What runChildProcess gives besides an exit status.
constexpr int childNotStarted = -1;
constexpr int childKilled = -2;

// A descriptor of this process that the child keeps, under the number `inChild`.
struct ChildDescriptor
{
    int descriptor;
    int inChild;
};

// Runs a program (arguments[0], an absolute path, which is also the name it sees) with an
// argument vector and the current environment, and waits for it. The child inherits no
// descriptor opened with close-on-exec except those of `kept`. Its exit status, childKilled when
// a signal ended it, or childNotStarted when it could not be started or waited for.
int runChildProcess(const std::vector<std::string>& arguments, const std::vector<ChildDescriptor>& kept = {});
