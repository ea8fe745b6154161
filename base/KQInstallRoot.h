#pragma once

#include <cstdint>
#include <string>

// The folder a package is installed into, held open as a directory descriptor. Every path is
// relative to it and is resolved beneath it: a symbolic link that leads outside, an absolute
// path or a ".." component fails, and the last component of a path is never followed, so
// nothing outside the folder is created, written or changed. One object per thread.
class KQInstallRoot
{
public:
    KQInstallRoot() = default;
    ~KQInstallRoot();
    KQInstallRoot(const KQInstallRoot&) = delete;
    KQInstallRoot& operator=(const KQInstallRoot&) = delete;

    // Opens an existing folder (following links: the caller chose it); false when that fails.
    bool open(const std::string& folder);

    // Something, even a dangling link, exists at the path.
    bool exists(const std::string& path);
    // One directory with exactly `mode`; parents are not made.
    bool makeDirectory(const std::string& path, int mode);
    // Creates or truncates a regular file and writes all bytes; false on any failure. With a
    // mode of 0 or more, also gives the file those permission bits; `modeSet` tells whether
    // that worked.
    bool writeFile(const std::string& path, const uint8_t* bytes, uint64_t size, int mode = -1,
                   bool* modeSet = nullptr);
    // Permission bits of the file or directory at the path; a symbolic link there fails.
    bool setMode(const std::string& path, int mode);
    // Removes what is at the path (not a directory) and puts a symbolic link there.
    bool replaceWithLink(const std::string& path, const std::string& target);

private:
    int rootFd = -1;
    // The parent folder of the last path, kept open: nodes come grouped by folder.
    std::string cachedParent;
    int cachedFd = -1;

    // Descriptor of the folder that holds the path's last component (owned by this object),
    // and that component in `leaf`; -1 when the folder cannot be reached beneath the root.
    int parentOf(const std::string& path, std::string& leaf);
    int openBeneath(const std::string& folder);
};
