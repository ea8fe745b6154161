#include "platform/foundation/SystemRoot.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string systemRoot()
{
    const char* root = std::getenv("OV_SYSTEM_ROOT");
    if (root == nullptr)
        return {};
    std::string result(root);
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    return result;
}

std::string systemRootPath(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath.front() != '/')
        return absolutePath;
    return systemRoot() + absolutePath;
}

static bool isRootsFolder(int folder, bool last)
{
    struct stat info
    {};
    if (fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0)
        return false;
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersWrite || (!last && (info.st_mode & S_ISVTX) != 0);
}

bool systemRootIsTrusted()
{
    const std::string root = systemRoot();
    if (root.empty())
        return true;
    if (root.front() != '/')
        return false;
    // Walked one folder at a time without following links.
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t at = 1;
    bool trusted = folder >= 0;
    while (trusted) {
        const size_t slash = root.find('/', at);
        const std::string part = root.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "." || part == "..") {
            trusted = false;
            break;
        }
        if (part.empty()) {
            if (slash == std::string::npos)
                break;
            at = slash + 1;
            continue;
        }
        trusted = isRootsFolder(folder, false);
        const int next = trusted ? openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        close(folder);
        folder = next;
        trusted = folder >= 0;
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    trusted = trusted && isRootsFolder(folder, true);
    if (folder >= 0)
        close(folder);
    return trusted;
}
