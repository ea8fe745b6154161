#pragma once

#include <string>

// The user's settings, one record for the whole process, created on first use. Used from the
// main thread and the catalogue worker without a lock.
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
    int installationType = 0;
    int platform = 0;
    // Bit (i mod 32) set when format i is ticked in the format filter.
    int filterBy = 0;

private:
    UserData() = default;
};
