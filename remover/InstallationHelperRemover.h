#pragma once

#include <cstdio>

// Takes the privileged helper away: stops its job, deletes its launchd list and executable and
// removes its three authorization rights, by six constant command lines. Every failure is
// ignored; the result is always 0.
class InstallationHelperRemover
{
public:
    // Writes the banner and each command to `out` before running it.
    static int run(FILE* out);
};
