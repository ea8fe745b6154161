/*
 * Ends the process with the status that kqmainmac returns.
 */
#include "app/KQMain.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    std::exit(kqmainmac(argc, argv));
}
