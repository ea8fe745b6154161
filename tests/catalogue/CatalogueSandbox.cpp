// Every test of this binary runs in a temporary system root and HOME of its own, with the system
// bus pointing at nothing: constructing WebInstallerData starts the helper client, which must
// never reach the machine's real bus or its polkit folder.
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Created when the run starts and never deleted.
TempRoot* programRoot = nullptr;

class CatalogueSandbox : public ::testing::EmptyTestEventListener
{
public:
    // Between tests and after the last one the variables point at a scratch root of the whole
    // run, never at the machine's own folders, in case a worker of a test is still running.
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        programRoot = new TempRoot();
    }

    // The root object is left alive on purpose, so the variables keep pointing into it.
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        std::error_code ignored;
        std::filesystem::remove_all(programRoot->path(), ignored);
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        hadBus = old != nullptr;
        savedBus = hadBus ? old : "";
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        root = std::make_unique<TempRoot>();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        root.reset();
        if (hadBus)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", savedBus.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

private:
    std::unique_ptr<TempRoot> root;
    std::string savedBus;
    bool hadBus = false;
};

// Registered before main; the listener list takes ownership.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CatalogueSandbox);
    return true;
}();

} // namespace
