/*
 * Does file work for an install beneath one open root folder, going through directory descriptors
 * instead of full path strings. Each operation hands its path to parentOf, which checks it, splits
 * off the last component and returns a descriptor of the folder holding it; the operation then
 * acts on that component with an *at system call. The parent descriptor is cached between calls
 * and stays owned by the object, so callers must not close it. Until open has succeeded, parentOf
 * returns -1 and the operations fail.
 */
#include "base/KQInstallRoot.h"

#include "base/KQPackageReader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// fchmodat2 (Linux 6.6) has one number on every architecture; the C headers here predate it.
const long fchmodat2Call = 452;

void closeFd(int& fd)
{
    // Resetting to -1 makes a second call harmless; a stale number could by then belong to another
    // open file.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// One component at a time without following any link, for kernels without openat2.
int walkBeneath(int rootFd, const std::string& folder)
{
    // Works on a duplicate, because the loop closes each folder once the next one is open and
    // rootFd must survive. A ".." would be opened like any other name here, so parentOf has to
    // refuse it first.
    int fd = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    while (fd >= 0 && start < folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string part = folder.substr(start, slash - start);
        start = slash + 1;
        // Doubled slashes and "." add no level: "a//./b" opens "a", then "b".
        if (part.empty() || part == ".")
            continue;
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

}

KQInstallRoot::~KQInstallRoot()
{
    closeFd(cachedFd);
    closeFd(rootFd);
}

bool KQInstallRoot::open(const std::string& folder)
{
    // The cached parent belongs to the old root, so it goes first; otherwise a path with the same
    // folder name would still land in the previous root.
    closeFd(cachedFd);
    cachedParent.clear();
    closeFd(rootFd);
    rootFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return rootFd >= 0;
}

int KQInstallRoot::openBeneath(const std::string& folder)
{
    // An empty path is an error to openat2, so the root itself is duplicated. The caller can then
    // close the result like any other without losing rootFd.
    if (folder.empty())
        return ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // Links that stay beneath the root are followed here, while walkBeneath fails on any link.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, rootFd, folder.c_str(), &how, sizeof(how));
    if (fd >= 0)
        return static_cast<int>(fd);
    // Only a kernel that lacks the call falls back to the walk. Any other error is a real refusal,
    // which the fallback must not retry.
    if (errno != ENOSYS)
        return -1;
    return walkBeneath(rootFd, folder);
}

int KQInstallRoot::parentOf(const std::string& path, std::string& leaf)
{
    if (rootFd < 0 || !KQPackageReader::isSafeRelativePath(path))
        return -1;
    std::string trimmed = path;
    // "a/b/" is handled as "a/b", giving folder "a" and leaf "b"; a plain "a" gives an empty
    // folder, meaning the root.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : trimmed.substr(0, slash);
    leaf = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (leaf.empty())
        return -1;
    if (cachedFd >= 0 && folder == cachedParent)
        return cachedFd;
    closeFd(cachedFd);
    // A failed open leaves cachedFd at -1, so the test above misses next time and the folder is
    // tried again, for instance after makeDirectory has created it.
    cachedFd = openBeneath(folder);
    cachedParent = folder;
    return cachedFd;
}

bool KQInstallRoot::exists(const std::string& path)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    struct stat info{};
    return parent >= 0 && ::fstatat(parent, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool KQInstallRoot::makeDirectory(const std::string& path, int mode)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    // mkdirat removes the umask bits from the mode: with a umask of 022, 0775 would become 0755.
    // The umask belongs to the whole process, so it is put back at once.
    const mode_t saved = ::umask(0);
    const int result = ::mkdirat(parent, leaf.c_str(), static_cast<mode_t>(mode));
    ::umask(saved);
    return result == 0;
}

bool KQInstallRoot::writeFile(const std::string& path, const uint8_t* bytes, uint64_t size, int mode,
                              bool* modeSet)
{
    if (modeSet != nullptr)
        *modeSet = false;
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    // O_NOFOLLOW makes the open fail when the leaf is a link, instead of truncating the link's
    // target.
    const int fd = ::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    uint64_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so the loop continues from what was accepted. An
        // interrupted call is repeated; other errors end the loop and leave the partial file in
        // place.
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<uint64_t>(written);
    }
    // Set after the last write, since writing can clear the set-user-ID and set-group-ID bits.
    // fchmod ignores the umask, unlike the 0666 given to openat.
    if (mode >= 0 && modeSet != nullptr)
        *modeSet = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    // close stands first so that the descriptor is released even after a short write.
    return ::close(fd) == 0 && done == size;
}

bool KQInstallRoot::setMode(const std::string& path, int mode)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    // fchmodat2 refuses a link itself; the C library's emulation goes through /proc and
    // costs three more system calls.
    const long result = ::syscall(fchmodat2Call, parent, leaf.c_str(), static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW);
    if (result == 0)
        return true;
    if (errno != ENOSYS)
        return false;
    return ::fchmodat(parent, leaf.c_str(), static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW) == 0;
}

bool KQInstallRoot::replaceWithLink(const std::string& path, const std::string& target)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    ::unlinkat(parent, leaf.c_str(), 0);
    // The unlink result is not needed: if nothing was there, this succeeds, and if a directory is
    // there, it fails because the name is taken. The target is stored as text and not resolved
    // here.
    return ::symlinkat(target.c_str(), parent, leaf.c_str()) == 0;
}
