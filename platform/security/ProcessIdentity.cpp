#include "platform/security/ProcessIdentity.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include <climits>
#include <unistd.h>

bool processStartTime(pid_t pid, uint64_t& startTime)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    if (!file)
        return false;
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold blanks and parentheses; fields restart after the last ')'.
    const size_t end = line.rfind(')');
    if (end == std::string::npos)
        return false;
    std::istringstream fields(line.substr(end + 1));
    std::string field;
    // Field 3 (state) is the first after the name; the start time is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return false;
    }
    const char* first = field.data();
    const char* last = first + field.size();
    const std::from_chars_result parsed = std::from_chars(first, last, startTime);
    return parsed.ec == std::errc() && parsed.ptr == last;
}

std::string processExecutablePath(pid_t pid)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}
