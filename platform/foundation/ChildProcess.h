#pragma once

#include <string>
#include <vector>

// Runs a program (arguments[0], an absolute path) with an argument vector and the current
// environment, and waits for it; its exit status, or -1 when it could not be started or did not
// exit normally.
int runChildProcess(const std::vector<std::string>& arguments);
