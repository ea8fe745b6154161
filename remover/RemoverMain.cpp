/*
 * Runs the removal on standard output and exits with its result.
 */
#include "remover/InstallationHelperRemover.h"

#include <cstdio>

int main()
{
    return InstallationHelperRemover::run(stdout);
}
