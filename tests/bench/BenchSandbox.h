#pragma once

#include <string>

// A scratch system root and home folder for the whole benchmark program, made on first use and
// removed at exit, and a system bus that does not exist: the catalogue object creates per-user
// folders and starts the helper client when it is made.
class BenchSandbox
{
public:
    // The root folder; "<root>/home" is HOME.
    static const std::string& root();
};
