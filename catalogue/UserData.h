#pragma once

#include <atomic>
#include <string>

// The user's settings, one record for the whole process, created on first use. The main thread
// owns it; the catalogue worker reads the credentials (nothing changes them during a fetch) and,
// after a network failure, sets `installationType`, which is atomic because the main thread may
// write the settings file meanwhile.
class UserData
{
public:
    static UserData& instance();

    // Kept in the settings file only while savePass is set.
    std::string pass;
    std::string username;
    // VST 2 folders for Windows 64-bit and 32-bit targets.
    std::string vstpath;
    std::string vst32path;
    bool agreement = false;
    bool savePass = false;
    bool stayLoggedIn = false;
    std::atomic<int> installationType{0};
    int platform = 0;
    // Bit (i mod 32) set when format i is ticked in the format filter.
    int filterBy = 0;

private:
    UserData() = default;
};
