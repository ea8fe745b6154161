#include "platform/xpc/XPCExecutableDigests.h"

#include "platform/xpc/XPCCodeRequirement.h"

#include <ctime>

#include <sys/stat.h>

static bool versionOf(int fd, struct stat& info)
{
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

std::string XPCExecutableDigests::digestOf(int fd)
{
    struct stat before
    {};
    if (!versionOf(fd, before) || static_cast<uint64_t>(before.st_size) > kMaxExecutableSize)
        return {};
    const FileVersion key{before.st_dev, before.st_ino, before.st_size, before.st_ctim.tv_sec, before.st_ctim.tv_nsec};
    {
        std::lock_guard<std::mutex> guard(mutex);
        const auto found = digests.find(key);
        if (found != digests.end())
            return found->second;
    }
    timespec started{};
    clock_gettime(CLOCK_REALTIME, &started);
    std::string digest = XPCCodeRequirement::digestOfDescriptor(fd, kMaxExecutableSize);
    struct stat after
    {};
    // A file that changed while it was read is not remembered; nor is one changed within the
    // last second, since a coarse clock could give a later change the same change time.
    const bool unchanged = versionOf(fd, after) && after.st_size == before.st_size
                           && after.st_ctim.tv_sec == before.st_ctim.tv_sec
                           && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
    if (digest.empty() || !unchanged || before.st_ctim.tv_sec + 1 >= started.tv_sec)
        return digest;
    std::lock_guard<std::mutex> guard(mutex);
    if (digests.emplace(key, digest).second) {
        order.push_back(key);
        if (order.size() > kMaxEntries) {
            digests.erase(order.front());
            order.pop_front();
        }
    }
    return digest;
}
