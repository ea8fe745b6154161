#include "helper/HelperFileOperations.h"

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Empty pieces are dropped, so doubled and trailing slashes vanish: "/a//b/" gives {"a", "b"}, and
// "/" gives an empty list.
static std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        const size_t end = path.find('/', at);
        const size_t stop = end == std::string::npos ? path.size() : end;
        if (stop > at)
            parts.push_back(path.substr(at, stop - at));
        at = stop + 1;
    }
    return parts;
}

bool HelperFileOperations::isPlainAbsolutePath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    for (const std::string& part : components(path)) {
        if (part == "." || part == "..")
            return false;
    }
    return true;
}

bool HelperFileOperations::isInside(const std::string& path, const std::string& folder)
{
    if (!isPlainAbsolutePath(path) || !isPlainAbsolutePath(folder))
        return false;
    const std::vector<std::string> inner = components(path);
    const std::vector<std::string> outer = components(folder);
    // Equal depth is refused too, so a folder does not lie inside itself.
    if (inner.size() <= outer.size())
        return false;
    // Whole components are compared: "/a/bc/d" is not inside "/a/b", although the text begins with
    // it.
    for (size_t i = 0; i < outer.size(); ++i) {
        if (inner[i] != outer[i])
            return false;
    }
    return true;
}

bool HelperFileOperations::isPlainName(const std::string& name)
{
    // A std::string can hold a zero byte, but a call given c_str() would stop there and act on a
    // shorter name than the one checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
           && name.find('\0') == std::string::npos;
}

// The folder that holds the path's last component, opened without following links; -1 on
// failure. `name` receives the last component.
static int openParent(const std::string& path, std::string& name)
{
    if (!HelperFileOperations::isPlainAbsolutePath(path))
        return -1;
    const std::vector<std::string> parts = components(path);
    if (parts.empty())
        return -1;
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; folder >= 0 && i + 1 < parts.size(); ++i) {
        const int next = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = next;
    }
    name = parts.back();
    return folder;
}

// The names in an open folder, "." and ".." left out; none when it can't be listed.
static std::vector<std::string> entryNames(int folder)
{
    std::vector<std::string> names;
    DIR* listing = fdopendir(dup(folder));
    if (listing == nullptr)
        return names;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

// Walks the entry `name` of `parent` and, when it is a folder, everything inside it that lies on
// `device` (null: the entry's own). enter(folder) gets each folder, open, before its contents;
// leave(parent, name, isFolder) gets each entry after them. What can't be read or opened is skipped.
template <typename Enter, typename Leave>
static void walk(int parent, const std::string& name, const dev_t* device, const Enter& enter, const Leave& leave)
{
    struct stat info
    {};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (device != nullptr && info.st_dev != *device)
        return;
    if (!S_ISDIR(info.st_mode)) {
        leave(parent, name, false);
        return;
    }
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    enter(folder);
    for (const std::string& child : entryNames(folder))
        walk(folder, child, &info.st_dev, enter, leave);
    close(folder);
    leave(parent, name, true);
}

// Walks the tree at path, its top included; nothing when the path is not plain or its parent
// can't be reached.
template <typename Enter, typename Leave>
static void walkTree(const std::string& path, const Enter& enter, const Leave& leave)
{
    std::string name;
    const int parent = openParent(path, name);
    if (parent < 0)
        return;
    walk(parent, name, nullptr, enter, leave);
    close(parent);
}

void HelperFileOperations::giveTreeToUser(const std::string& path, uid_t uid)
{
    walkTree(
        path, [uid](int folder) { fchown(folder, uid, static_cast<gid_t>(-1)); },
        [uid](int parent, const std::string& name, bool isFolder) {
            if (!isFolder)
                fchownat(parent, name.c_str(), uid, static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW);
        });
}

void HelperFileOperations::removeTree(const std::string& path)
{
    walkTree(
        path, [](int) {},
        [](int parent, const std::string& name, bool isFolder) {
            unlinkat(parent, name.c_str(), isFolder ? AT_REMOVEDIR : 0);
        });
}

bool HelperFileOperations::ownerOf(const std::string& path, uid_t& owner)
{
    std::string name;
    const int parent = openParent(path, name);
    if (parent < 0)
        return false;
    struct stat info
    {};
    const bool found = fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    close(parent);
    if (found)
        owner = info.st_uid;
    return found;
}
