#pragma once

#include <string>
#include <vector>

// What a program did: its exit status (-1 when it could not be started or did not exit
// normally) and everything it wrote to its standard output.
struct ProgramRun
{
    int status = -1;
    std::string output;
};

// Runs arguments[0] (a path, or a name looked up on PATH) with the argument vector and the
// test's environment, and waits for it. Its standard input reads `input` and then ends; its
// standard error is the test's own. With `user` (a name or a number; the caller is root) it runs
// as that user and group, without supplementary groups.
ProgramRun runProgram(std::vector<std::string> arguments, const std::string& user = "", const std::string& input = "");
