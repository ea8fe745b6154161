/*
 * Changes the owner of a whole file tree or deletes it, working through open directory descriptors
 * instead of repeated path lookups. A path is checked and split as text, openParent descends to
 * the folder above the last component, and the public operation examines that entry and hands a
 * directory to the matching recursive walker. Each level passes down its descriptor and the device
 * number of the tree's top, so entries on other mounted file systems are left alone.
 */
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
    // "/" has no last component, so the root itself cannot be given away or removed.
    if (parts.empty())
        return -1;
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // For "/a/b/c" this opens "a", then "b", and leaves "c" unopened so that the caller can see
    // whether it is a link. A failed step makes `folder` -1, which ends the loop and becomes the
    // result.
    for (size_t i = 0; folder >= 0 && i + 1 < parts.size(); ++i) {
        const int next = openat(folder, parts[i].c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = next;
    }
    name = parts.back();
    return folder;
}

static void chownContents(int folder, dev_t device, uid_t uid)
{
    // closedir also closes the descriptor behind the stream, so the stream gets a duplicate and
    // `folder` stays usable for the calls below and for the caller.
    DIR* listing = fdopendir(dup(folder));
    if (listing == nullptr)
        return;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info{};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_dev != device)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue;
            // A group of -1 leaves the group unchanged.
            fchown(child, uid, static_cast<gid_t>(-1));
            chownContents(child, device, uid);
            close(child);
        } else {
            fchownat(folder, name.c_str(), uid, static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW);
        }
    }
    closedir(listing);
}

void HelperFileOperations::giveTreeToUser(const std::string& path, uid_t uid)
{
    std::string name;
    const int parent = openParent(path, name);
    if (parent < 0)
        return;
    struct stat info{};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode)) {
            const int top = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (top >= 0) {
                fchown(top, uid, static_cast<gid_t>(-1));
                chownContents(top, info.st_dev, uid);
                close(top);
            }
        } else {
            fchownat(parent, name.c_str(), uid, static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW);
        }
    }
    close(parent);
}

static void removeContents(int folder, dev_t device)
{
    DIR* listing = fdopendir(dup(folder));
    if (listing == nullptr)
        return;
    // The names are collected before anything is deleted, because removing entries during a
    // readdir pass can affect what the rest of the pass returns.
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);
    for (const std::string& name : names) {
        struct stat info{};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_dev != device)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue;
            removeContents(child, device);
            close(child);
            // This succeeds only on an empty directory, so one that still holds a skipped entry
            // stays.
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(folder, name.c_str(), 0);
        }
    }
}

void HelperFileOperations::removeTree(const std::string& path)
{
    std::string name;
    const int parent = openParent(path, name);
    if (parent < 0)
        return;
    struct stat info{};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode)) {
            const int top = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (top >= 0) {
                removeContents(top, info.st_dev);
                close(top);
                unlinkat(parent, name.c_str(), AT_REMOVEDIR);
            }
        } else {
            unlinkat(parent, name.c_str(), 0);
        }
    }
    close(parent);
}
