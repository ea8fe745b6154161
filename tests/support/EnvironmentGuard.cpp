#include "tests/support/EnvironmentGuard.h"

#include <cstdlib>

EnvironmentGuard::EnvironmentGuard(const char* variable, const std::string& value) : EnvironmentGuard(variable, &value)
{}

EnvironmentGuard::EnvironmentGuard(const char* variable) : EnvironmentGuard(variable, nullptr) {}

EnvironmentGuard::EnvironmentGuard(const char* variable, const std::string* value) : name(variable)
{
    if (const char* old = std::getenv(variable)) {
        had = true;
        saved = old;
    }
    change(value);
}

EnvironmentGuard::~EnvironmentGuard()
{
    change(had ? &saved : nullptr);
}

void EnvironmentGuard::change(const std::string* value) const
{
    if (value != nullptr)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}
