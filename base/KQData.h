#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Anchor for the dynamic loader's address query: locates the program image that holds KQData.
extern "C" inline void __kqdatafunc() {}

// The one byte buffer of the system. Owns a single block of at least `size` bytes; `data` is null
// exactly when `size` is 0. Buffers are never copied. Every failure is a false result.
class KQData
{
public:
    KQData() = default;
    explicit KQData(uint64_t n) { inPlace = alloc(n, false); }
    KQData(const KQData&) = delete;
    KQData& operator=(const KQData&) = delete;

    virtual ~KQData() { dealloc(); }

    // False, unchanged, when n is 0 or equals the current size. Otherwise n zeroed bytes, with
    // the first min(size, n) old bytes when `keep` is set. Growing with `keep` reserves room
    // ahead (the block doubles), so that a buffer filled piece by piece is copied a logarithmic
    // number of times rather than once per piece; every other size gets a block of its own.
    virtual bool alloc(uint64_t n, bool keep)
    {
        if (n == 0 || n == size)
            return false;
        const bool growing = keep && n > size;
        if (growing && n <= capacity) {
            std::memset(data + size, 0, n - size);
            size = n;
            return true;
        }
        uint64_t room = n;
        if (growing && capacity <= UINT64_MAX / 2 && capacity * 2 > n)
            room = capacity * 2;
        uint8_t* block = new (std::nothrow) uint8_t[room];
        // Near the end of memory the doubled block may not be had where the exact one still is.
        if (block == nullptr && room != n) {
            room = n;
            block = new (std::nothrow) uint8_t[room];
        }
        if (block == nullptr)
            return false;
        const uint64_t kept = keep && data != nullptr ? (n < size ? n : size) : 0;
        if (kept > 0)
            std::memcpy(block, data, kept);
        std::memset(block + kept, 0, n - kept);
        delete[] data;
        data = block;
        size = n;
        capacity = room;
        return true;
    }

    virtual void dealloc()
    {
        delete[] data;
        data = nullptr;
        size = 0;
        capacity = 0;
    }

    virtual bool append(KQData* other)
    {
        if (other == nullptr)
            return false;
        const uint64_t oldSize = size;
        const uint64_t otherSize = other->getSize();
        if (!alloc(oldSize + otherSize, true))
            return false;
        std::memcpy(data + oldSize, other->getPtr(), otherSize);
        return true;
    }

    // Copies other's bytes over this buffer from `offset` on; the size stays. A range that would
    // pass the end copies nothing and fails.
    virtual bool append(KQData* other, uint64_t offset)
    {
        if (other == nullptr)
            return true;
        const uint64_t otherSize = other->getSize();
        if (offset > size || otherSize > size - offset)
            return false;
        if (otherSize > 0)
            std::memcpy(data + offset, other->getPtr(), otherSize);
        return true;
    }

    virtual uint8_t* getPtr() const { return data; }
    virtual uint64_t getSize() const { return size; }

    virtual bool write(const char* path, bool append)
    {
        if (path == nullptr || size == 0)
            return false;
        FILE* file = std::fopen(path, append ? "ab" : "wb");
        if (file == nullptr)
            return false;
        const size_t written = std::fwrite(data, size, 1, file);
        std::fclose(file);
        return written == 1;
    }

    // A descriptor of the regular file at `path`, opened without waiting, and its size in
    // `length`; -1 for anything else (a folder, a FIFO, a device). The caller closes it.
    static int openRegularFile(const char* path, uint64_t& length)
    {
        if (path == nullptr)
            return -1;
        const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info
        {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            return -1;
        }
        length = fd >= 0 ? static_cast<uint64_t>(info.st_size) : 0;
        return fd;
    }

    // A block of `count` bytes of the file `fd` from `offset`; false, as alloc, or when the file
    // ends before them.
    bool readFrom(int fd, uint64_t count, uint64_t offset)
    {
        return alloc(count, false) && readFully(fd, data, size, offset);
    }

    // `count` bytes of the file `fd` from `offset` into `at`; false when the file ends before them.
    static bool readFully(int fd, void* at, uint64_t count, uint64_t offset)
    {
        auto* bytes = static_cast<uint8_t*>(at);
        for (uint64_t done = 0; done < count;) {
            const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<uint64_t>(got);
        }
        return true;
    }

    // The bytes of the regular file at `path` from `offset` to its end. Anything else there (a
    // folder, a FIFO, a device) fails at once and is never waited on; so does a size that no
    // block can hold.
    virtual bool read(const char* path, uint64_t offset)
    {
        uint64_t length = 0;
        const int fd = openRegularFile(path, length);
        if (fd < 0)
            return false;
        const bool done = length > offset && readFrom(fd, length - offset, offset);
        ::close(fd);
        return done;
    }

    // `count` bytes of the regular file at `path` from `offset`; fails, as read does, for
    // anything else and for a range past the file's end.
    virtual bool readPartial(const char* path, uint64_t count, int64_t offset)
    {
        if (count == 0 || offset < 0)
            return false;
        uint64_t length = 0;
        const int fd = openRegularFile(path, length);
        if (fd < 0)
            return false;
        const uint64_t start = static_cast<uint64_t>(offset);
        const bool done = start <= length && count <= length - start && readFrom(fd, count, start);
        ::close(fd);
        return done;
    }

    // Reads "<bundle>/Contents/Resources/<name>" of the application bundle that holds this
    // program; fails for a program outside a bundle (no "/MacOS/" in its path).
    virtual bool fromResource(const char* name, uint64_t offset)
    {
        if (name == nullptr)
            return false;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&__kqdatafunc), &info) == 0 || info.dli_fname == nullptr)
            return false;
        const std::string image = imagePath(info.dli_fname);
        if (image.empty())
            return false;
        const size_t macos = image.rfind("/MacOS/");
        if (macos == std::string::npos)
            return false;
        const std::string resource = image.substr(0, macos) + "/Resources/" + name;
        if (resource.size() > 2048)
            return false;
        return read(resource.c_str(), offset);
    }

    // Set by the sized constructor: a transfer then fills the block at a running offset
    // instead of appending.
    bool isInPlace() const { return inPlace; }

private:
    uint64_t size = 0;
    uint8_t* data = nullptr;
    bool inPlace = false;
    // Bytes of the block, at least `size`; those past `size` are zeroed only when taken.
    uint64_t capacity = 0;

    // The loader names the main program by the path it was started with, which may be relative
    // or empty; /proc/self/exe gives the real one.
    static std::string imagePath(const char* loaderName)
    {
        std::string name(loaderName);
        if (!name.empty() && name.front() == '/')
            return name;
        char buffer[4096];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length <= 0)
            return {};
        return std::string(buffer, static_cast<size_t>(length));
    }
};
