#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The commands of the ovpackage developer tool; the program's main only forwards to run().
// Results go to `out`, errors to `err`; the result is the process's exit status (0 on success).
//
//   create <package> <folder> [--layout 2|3|oldest] [--location code|name]
//          [--platform code|name] [--pre script] [--post script]
//   verify <package>
//   list <package>
//   unpack <package> <folder>      directories, files and scripts; no script is run
class PackageTool
{
public:
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

    // Location names ("au", "vst3", ...) or numbers; false for anything else.
    static bool parseLocation(const std::string& text, int& location);
    // Platform names ("mac", "win64", "any", ...) or numbers; false for anything else.
    static bool parsePlatform(const std::string& text, int& platform);

private:
    static int create(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    static int verify(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    static int list(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
    static int unpack(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};
