/*
 * Builds a throwaway system root with a home folder inside and points two environment variables at
 * them. The destructor restores the variables before it deletes the folder, so they stop naming it
 * first.
 */
#include "tests/support/TempRoot.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

TempRoot::TempRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kqroot-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    root = pattern;
    homeDir = root + "/home/user";
    std::filesystem::create_directories(homeDir);
    rootVariable = std::make_unique<EnvironmentGuard>("OV_SYSTEM_ROOT", root);
    homeVariable = std::make_unique<EnvironmentGuard>("HOME", homeDir);
}

TempRoot::~TempRoot()
{
    homeVariable.reset();
    rootVariable.reset();
    // With an error code, a failed removal does not throw a filesystem error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
