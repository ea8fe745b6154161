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
    // Writes a new regular file with all bytes and, with a mode of 0 or more, those permission
    // bits. Whatever stands at the path is removed first (a directory is not, and fails) and the
    // file is created afresh, so nothing that was there is ever opened. With `kept`, the open
    // descriptor goes to the caller, who closes it. False on any failure.
    bool writeFile(const std::string& path, const uint8_t* bytes, uint64_t size, int mode = -1, int* kept = nullptr);
    // Permission bits of the file or directory at the path; a symbolic link there fails.
    bool setMode(const std::string& path, int mode);
    // Permission bits of the directory at the path; anything else there (a file, even one
    // hard-linked from elsewhere, a FIFO, a link) fails and keeps its mode.
    bool setDirectoryMode(const std::string& path, int mode);
    // Removes what is at the path (not a directory) and puts a symbolic link there.
    bool replaceWithLink(const std::string& path, const std::string& target);
    // Removes the file at the path if it still is the one `descriptor` has open; false only when
    // its folder cannot be reached.
    bool removeFile(const std::string& path, int descriptor);

    // The last call failed because its path leads outside the folder: through a link on the
    // way, or a link at the path itself that points outside.
    bool leftFolder() const { return escaped; }

private:
    int rootFd = -1;
    // The parent folder of the last path, kept open: nodes come grouped by folder.
    std::string cachedParent;
    int cachedFd = -1;
    bool escaped = false;

    // Descriptor of the folder that holds the path's last component (owned by this object),
    // and that component in `leaf`; -1 when the folder cannot be reached beneath the root.
    int parentOf(const std::string& path, std::string& leaf);
    int openBeneath(const std::string& folder);
};
