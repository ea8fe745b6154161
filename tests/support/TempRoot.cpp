/*
 * Creates a unique folder, points OV_SYSTEM_ROOT and HOME into it and undoes both when the object
 * goes; nested objects therefore have to end in reverse order.
 */
#include "tests/support/TempRoot.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

TempRoot::TempRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kqroot-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer, which
    // then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    root = pattern;
    homeDir = root + "/home/user";
    std::filesystem::create_directories(homeDir);

    if (const char* old = std::getenv("OV_SYSTEM_ROOT")) {
        hadRoot = true;
        savedRoot = old;
    }
    if (const char* old = std::getenv("HOME")) {
        hadHome = true;
        savedHome = old;
    }
    setenv("OV_SYSTEM_ROOT", root.c_str(), 1);
    setenv("HOME", homeDir.c_str(), 1);
}

TempRoot::~TempRoot()
{
    if (hadRoot)
        setenv("OV_SYSTEM_ROOT", savedRoot.c_str(), 1);
    else
        unsetenv("OV_SYSTEM_ROOT");
    if (hadHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
