#pragma once

#include <string>

// Gives one environment variable a value, or unsets it, for the lifetime of the object;
// afterwards the variable has its earlier value again, or is unset when it was unset. Make it
// before the test starts any thread and let it go after they have ended: the environment may
// change only while no other thread runs (tests/support/EnvironmentChangeCheck.cpp).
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
    void change(const std::string* value) const;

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
