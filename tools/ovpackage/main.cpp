/*
 * Passes the arguments after the program name to PackageTool and returns its status.
 */
#include "tools/package/PackageTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return PackageTool::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
