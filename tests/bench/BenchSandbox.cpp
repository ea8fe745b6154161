/*
 * Builds one temporary root on the first call and points the process environment at it, so that
 * call has to come before any code that reads these variables.
 */
#include "tests/bench/BenchSandbox.h"

#include "tests/bench/BenchSupport.h"

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct Sandbox
{
    std::string root;

    Sandbox()
    {
        root = makeScratchFolder();
        if (root.empty())
            std::abort();
        fs::create_directories(root + "/home");
        setenv("OV_SYSTEM_ROOT", root.c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    }

    ~Sandbox()
    {
        // The error_code form does not throw on a filesystem error, which would end the program
        // from a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

} // namespace

const std::string& BenchSandbox::root()
{
    static Sandbox made;
    return made.root;
}
