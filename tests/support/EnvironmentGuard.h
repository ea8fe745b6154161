#pragma once

#include <string>

// Gives one environment variable a value, or unsets it, for the lifetime of the object;
// afterwards the variable has its earlier value again, or is unset when it was unset. Both
// changes first wait a few seconds at most for threads that are ending: a thread that was
// joined, or a detached one whose routine returned, still runs for a moment in the kernel.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char* name, const std::string& value);
    explicit EnvironmentGuard(const char* name);
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    EnvironmentGuard(const char* name, const std::string* value);

    std::string name;
    std::string saved;
    bool had = false;
};

// The system bus of a test whose catalogue object starts the helper client: an address where
// nothing listens, so that the test never reaches the machine's own bus.
class NoSystemBus : public EnvironmentGuard
{
public:
    NoSystemBus() : EnvironmentGuard("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent") {}
};
