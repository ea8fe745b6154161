// Changing the environment while other threads run races with the getenv calls those threads
// make (glib, curl and OpenSSL read it on their own threads) and can crash them at random. In
// every test program that links this file a change first waits for threads that are ending (a
// detached one finishing its work) and fails the test when others still run after half a minute,
// naming the variable and the threads. GLib's own worker thread ("gmain"), which stays once the
// bus was used, is not counted: it only dispatches GLib's internal sources.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// ThreadSanitizer keeps a thread of its own that may start later; that build does without the check.
#if defined(__SANITIZE_THREAD__)
void expectNoOtherThread(const char*, const char*) {}
#else
std::string threadName(const char* task)
{
    const std::string path = std::string("/proc/self/task/") + task + "/comm";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char name[32];
    const ssize_t got = read(fd, name, sizeof name);
    close(fd);
    return got > 0 ? std::string(name, static_cast<size_t>(got) - (name[got - 1] == '\n' ? 1 : 0)) : std::string();
}

// The threads that count, with their names in `names`.
int countedThreads(std::string* names)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string name = threadName(entry->d_name);
        if (name == "gmain")
            continue;
        ++count;
        if (names)
            *names += " " + name;
    }
    closedir(tasks);
    return count;
}

const int threadsAtStart = countedThreads(nullptr);

void expectNoOtherThread(const char* call, const char* name)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (countedThreads(nullptr) > threadsAtStart && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string names;
    if (countedThreads(&names) > threadsAtStart) {
        std::fprintf(stderr, "%s(\"%s\") while other threads run (%s): set the environment before they start\n", call,
                     name ? name : "", names.c_str() + 1);
        std::abort();
    }
}
#endif

template <typename Function>
Function next(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite)
{
    expectNoOtherThread("setenv", name);
    static const auto real = next<int (*)(const char*, const char*, int)>("setenv");
    return real(name, value, overwrite);
}

extern "C" int unsetenv(const char* name)
{
    expectNoOtherThread("unsetenv", name);
    static const auto real = next<int (*)(const char*)>("unsetenv");
    return real(name);
}

extern "C" int putenv(char* assignment)
{
    expectNoOtherThread("putenv", assignment);
    static const auto real = next<int (*)(char*)>("putenv");
    return real(assignment);
}
