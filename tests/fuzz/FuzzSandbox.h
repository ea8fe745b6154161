#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// A throw-away system root for a fuzz target, made once (from LLVMFuzzerInitialize) and removed
// at exit: OV_SYSTEM_ROOT is the folder, HOME its "home", and the system bus an address where
// nothing listens, so that nothing a target does reaches the machine's own folders or services.
namespace fuzzsandbox {

inline std::string& folder()
{
    static std::string path;
    return path;
}

inline const std::string& enter()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kqfuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    folder() = pattern;
    setenv("OV_SYSTEM_ROOT", pattern.c_str(), 1);
    setenv("HOME", (pattern + "/home").c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + pattern + "/no-bus").c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
    });
    return folder();
}

} // namespace fuzzsandbox
