#include "tests/support/EnvironmentGuard.h"

#include <cstdlib>

EnvironmentGuard::EnvironmentGuard(const char* variable, const std::string& value) : name(variable)
{
    if (const char* old = std::getenv(variable)) {
        had = true;
        saved = old;
    }
    setenv(variable, value.c_str(), 1);
}

EnvironmentGuard::~EnvironmentGuard()
{
    if (had)
        setenv(name.c_str(), saved.c_str(), 1);
    else
        unsetenv(name.c_str());
}
