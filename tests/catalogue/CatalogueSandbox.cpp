// Every test of this binary runs in a temporary system root and HOME of its own, with the system
// bus pointing at nothing: constructing WebInstallerData starts the helper client, which must
// never reach the machine's real bus or its polkit folder.
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Created when the run starts and never deleted.
NoSystemBus* programBus = nullptr;
TempRoot* programRoot = nullptr;

class CatalogueSandbox : public ::testing::EmptyTestEventListener
{
public:
    // Between tests and after the last one the variables point at a scratch root of the whole
    // run, never at the machine's own folders, in case a worker of a test is still running.
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        programBus = new NoSystemBus();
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
        bus = std::make_unique<NoSystemBus>();
        root = std::make_unique<TempRoot>();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        root.reset();
        bus.reset();
    }

private:
    std::unique_ptr<NoSystemBus> bus;
    std::unique_ptr<TempRoot> root;
};

// Registered before main; the listener list takes ownership.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CatalogueSandbox);
    return true;
}();

} // namespace
