#include "tests/support/EnvironmentGuard.h"

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// ThreadSanitizer keeps a thread of its own, and its build does without the check of the
// environment changes; nothing is waited for there.
#if !defined(__SANITIZE_THREAD__)
// The threads of the process but GLib's "gmain", which stays once the bus was used; the check
// of the environment changes counts them alike.
int countedThreads()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string name;
        std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), name);
        count += name != "gmain";
    }
    closedir(tasks);
    return count;
}

const int threadsAtStart = countedThreads();
#endif

// Past the bound a thread still there is one that runs, and the check reports it.
void waitForEndingThreads()
{
#if !defined(__SANITIZE_THREAD__)
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (countedThreads() > threadsAtStart && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
}

void change(const std::string& name, const std::string* value)
{
    waitForEndingThreads();
    if (value != nullptr)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

EnvironmentGuard::EnvironmentGuard(const char* variable, const std::string& value) : EnvironmentGuard(variable, &value)
{}

EnvironmentGuard::EnvironmentGuard(const char* variable) : EnvironmentGuard(variable, nullptr) {}

EnvironmentGuard::EnvironmentGuard(const char* variable, const std::string* value) : name(variable)
{
    if (const char* old = std::getenv(variable)) {
        had = true;
        saved = old;
    }
    change(name, value);
}

EnvironmentGuard::~EnvironmentGuard()
{
    change(name, had ? &saved : nullptr);
}
