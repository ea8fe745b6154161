#include "platform/foundation/GuardedFolder.h"

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The components of an absolute path; false for a relative one or a "." or ".." component.
static bool plainComponents(const std::string& path, std::vector<std::string>& parts)
{
    if (path.empty() || path.front() != '/')
        return false;
    size_t at = 0;
    while (at < path.size()) {
        const size_t end = path.find('/', at);
        const size_t stop = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(at, stop - at);
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            parts.push_back(part);
        at = stop + 1;
    }
    return true;
}

// A folder on the way, or (`last`) the guarded folder itself.
static bool isGuardedStep(int folder, uid_t owner, bool last)
{
    struct stat info
    {};
    if (fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_uid != 0 && info.st_uid != owner))
        return false;
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    return last ? !othersWrite && !sticky : !othersWrite || sticky;
}

bool isGuardedFolder(const std::string& path, uid_t owner)
{
    std::vector<std::string> parts;
    if (!plainComponents(path, parts))
        return false;
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool guarded = folder >= 0;
    for (size_t i = 0; guarded && i <= parts.size(); ++i) {
        guarded = isGuardedStep(folder, owner, i == parts.size());
        if (!guarded || i == parts.size())
            break;
        const int next = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = next;
        guarded = folder >= 0;
    }
    if (folder >= 0)
        close(folder);
    return guarded;
}
