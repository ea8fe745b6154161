#pragma once

#include <string>

// Gives one environment variable a value for the lifetime of the object; afterwards the
// variable has its earlier value again, or is unset when it was unset.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char* name, const std::string& value);
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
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
