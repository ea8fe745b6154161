#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include <sys/types.h>

// The digests of client executables, each file read at most once while it stays the same: a
// file is known by its device, inode, size and change time, and any change of its bytes gives
// it a new change time. Only regular files up to a size bound are read, so a caller cannot make
// the listener hash a huge (for instance sparse) file. Any thread.
class XPCExecutableDigests
{
public:
    // Well above the size of the largest client (the application built with the sanitizers).
    static constexpr uint64_t kMaxExecutableSize = 256ull << 20;

    // The SHA-256 (lower-case hex) of the file open at `fd`; empty when it is no regular file,
    // is larger than the bound or can't be read to its end.
    std::string digestOf(int fd);

private:
    // Device, inode, size, change time (seconds, nanoseconds).
    using FileVersion = std::tuple<dev_t, ino_t, off_t, int64_t, int64_t>;
    static constexpr size_t kMaxEntries = 64;

    std::mutex mutex;
    // Under mutex; `order` holds the keys oldest first, so the oldest entry goes when it is full.
    std::map<FileVersion, std::string> digests;
    std::deque<FileVersion> order;
};
