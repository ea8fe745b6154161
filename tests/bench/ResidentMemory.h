#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// Resident memory of this process from /proc/self/status, in KiB: "VmRSS:" now, "VmHWM:" the
// peak since the start or since resetPeakResident. -1 when the field is missing.
inline long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + field.size(), nullptr, 10);
    }
    return -1;
}

inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
