#include "base/KQInstallRoot.h"

#include "base/KQPackageReader.h"

#include <cerrno>
#include <cstring>
#include <string>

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
    int fd = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    while (fd >= 0 && start < folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string part = folder.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".")
            continue;
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        fd = next;
        errno = error;
    }
    return fd;
}

// Without openat2 a link on the way cannot be told from one that stays inside: both count as
// leading out.
bool ledOutside(int error)
{
    return error == EXDEV || error == ELOOP;
}

// A symbolic link at `leaf` whose target does not resolve beneath `parent`.
bool linkLeadsOutside(int parent, const std::string& leaf)
{
    struct stat info
    {};
    if (::fstatat(parent, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
        return false;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, parent, leaf.c_str(), &how, sizeof(how));
    if (fd >= 0) {
        ::close(static_cast<int>(fd));
        return false;
    }
    return ledOutside(errno) || errno == ENOSYS;
}

} // namespace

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
    escaped = false;
    if (rootFd < 0 || !KQPackageReader::isSafeRelativePath(path))
        return -1;
    std::string trimmed = path;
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
    cachedFd = openBeneath(folder);
    escaped = cachedFd < 0 && ledOutside(errno);
    cachedParent = folder;
    return cachedFd;
}

bool KQInstallRoot::exists(const std::string& path)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    struct stat info
    {};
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

bool KQInstallRoot::writeFile(const std::string& path, const uint8_t* bytes, uint64_t size, int mode, int* kept)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    // A FIFO, a link or another user's file planted at the path is never opened: the exclusive
    // create fails on it, it goes, and a fresh file takes its place or the write fails. Most
    // paths hold nothing yet, so the create comes first.
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, leaf.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        if (::unlinkat(parent, leaf.c_str(), 0) != 0 && errno != ENOENT)
            return false;
        fd = ::openat(parent, leaf.c_str(), flags, 0600);
    }
    if (fd < 0)
        return false;
    uint64_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<uint64_t>(written);
    }
    bool complete = done == size && (mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0);
    if (complete && kept != nullptr) {
        *kept = fd;
        return true;
    }
    complete = ::close(fd) == 0 && complete;
    return complete;
}

bool KQInstallRoot::setMode(const std::string& path, int mode)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    // fchmodat2 refuses a link itself; the C library's emulation goes through /proc and
    // costs three more system calls.
    long result = ::syscall(fchmodat2Call, parent, leaf.c_str(), static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW);
    if (result != 0 && errno == ENOSYS)
        result = ::fchmodat(parent, leaf.c_str(), static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW);
    if (result == 0)
        return true;
    escaped = linkLeadsOutside(parent, leaf);
    return false;
}

bool KQInstallRoot::setDirectoryMode(const std::string& path, int mode)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    // Pinned as a directory first, so the mode goes to that directory and nothing else.
    int fd = ::openat(parent, leaf.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        escaped = linkLeadsOutside(parent, leaf);
        return false;
    }
    long result = ::syscall(fchmodat2Call, fd, "", static_cast<mode_t>(mode), AT_EMPTY_PATH);
    if (result != 0 && errno == ENOSYS) {
        const std::string pinned = "/proc/self/fd/" + std::to_string(fd);
        result = ::chmod(pinned.c_str(), static_cast<mode_t>(mode));
    }
    closeFd(fd);
    return result == 0;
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

bool KQInstallRoot::removeFile(const std::string& path, int descriptor)
{
    std::string leaf;
    const int parent = parentOf(path, leaf);
    if (parent < 0)
        return false;
    struct stat written
    {};
    struct stat present
    {};
    if (::fstat(descriptor, &written) == 0 && ::fstatat(parent, leaf.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0
        && written.st_dev == present.st_dev && written.st_ino == present.st_ino)
        ::unlinkat(parent, leaf.c_str(), 0);
    return true;
}
