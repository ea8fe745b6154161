#include "base/KQUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void putBigEndian(char* buf, uint64_t value, int bytes)
{
    // Filled from the last byte backwards, as the low byte comes off first: 0x01020304 is stored
    // as 01 02 03 04.
    for (int i = bytes - 1; i >= 0; --i) {
        buf[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

static uint64_t getBigEndian(const char* buf, int bytes)
{
    uint64_t value = 0;
    // The cast to an unsigned byte matters where char is signed: 0xFF would otherwise widen to all
    // ones and overwrite the bytes already gathered.
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<uint8_t>(buf[i]);
    return value;
}

char* kq_int16tobuf(char* buf, int value)
{
    // Only the low 16 bits are kept, so 0x12345 is stored as 23 45.
    putBigEndian(buf, static_cast<uint16_t>(value), 2);
    return buf + 2;
}

char* kq_int32tobuf(char* buf, int value)
{
    putBigEndian(buf, static_cast<uint32_t>(value), 4);
    return buf + 4;
}

char* kq_uint64tobuf(char* buf, uint64_t value)
{
    putBigEndian(buf, value, 8);
    return buf + 8;
}

const char* kq_buftoint32(const char* buf, int* value)
{
    *value = static_cast<int>(static_cast<uint32_t>(getBigEndian(buf, 4)));
    return buf + 4;
}

const char* kq_buftouint64(const char* buf, uint64_t* value)
{
    *value = getBigEndian(buf, 8);
    return buf + 8;
}

char* kq_int32tobuf_le(char* buf, int value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        buf[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return buf + 4;
}

const char* kq_buftoint32_le(const char* buf, int* value)
{
    uint32_t bits = 0;
    // Starts at the highest byte, which lies last, so each shift makes room for the next lower
    // one.
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<uint8_t>(buf[i]);
    *value = static_cast<int>(bits);
    return buf + 4;
}

char* kq_float32tobuf(char* buf, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern; a cast would convert the number, and reading through a pointer of
    // another type is undefined.
    std::memcpy(&bits, &value, sizeof(bits));
    putBigEndian(buf, bits, 4);
    return buf + 4;
}

const char* kq_buftofloat32(const char* buf, float* value)
{
    const uint32_t bits = static_cast<uint32_t>(getBigEndian(buf, 4));
    std::memcpy(value, &bits, sizeof(bits));
    return buf + 4;
}

// Copies the first segment that fits in max characters, or the cut-off last one if none does. With
// max 4 and separator '|', "longer|ok" gives "ok" and returns 2, while "longer" alone gives "long"
// and returns 6. A result above max therefore means truncation. dst needs max + 1 bytes.
uint64_t kq_strncpy(char* dst, const char* src, uint64_t max, char sep)
{
    if (dst == nullptr)
        return 0;
    *dst = '\0';
    if (src == nullptr)
        return 0;
    const char* segment = src;
    for (;;) {
        const char* end = sep == '\0' ? nullptr : std::strchr(segment, sep);
        const uint64_t length = end != nullptr ? static_cast<uint64_t>(end - segment) : std::strlen(segment);
        if (end == nullptr || length <= max) {
            const uint64_t copied = length < max ? length : max;
            std::memcpy(dst, segment, copied);
            dst[copied] = '\0';
            return length;
        }
        segment = end + 1;
    }
}

uint64_t kq_strncat(char* dst, const char* src, uint64_t max, char sep)
{
    if (dst == nullptr)
        return 0;
    // max limits the joined string: "ab" plus "cdef" with max 5 becomes "abcde" and returns 6, the
    // length it wanted. Without a NUL in the first max bytes, dst counts as full and only gets a
    // NUL at dst[max].
    const uint64_t kept = strnlen(dst, max);
    return kept + kq_strncpy(dst + kept, src, max - kept, sep);
}

int kq_copyfirststring(char* dst, const char* src, int max, char sep)
{
    if (dst == nullptr || src == nullptr || max <= 0)
        return 0;
    // At most max bytes of src are looked at, so src may lack a NUL if it is that long. dst needs
    // max + 1 bytes, because the whole piece is copied before it is cut at the separator.
    size_t kept = strnlen(src, static_cast<size_t>(max));
    std::memcpy(dst, src, kept);
    dst[kept] = '\0';
    if (const void* cut = std::memchr(dst, sep, kept))
        kept = static_cast<size_t>(static_cast<const char*>(cut) - dst);
    dst[kept] = '\0';
    return static_cast<int>(kept);
}

int kq_snprintf(char* s, int maxlen, const char* format, ...)
{
    if (s == nullptr || maxlen < 1)
        return -1;
    va_list arguments;
    va_start(arguments, format);
    // The result is the length the full text needs, so a value of maxlen or more means it was cut.
    const int result = std::vsnprintf(s, static_cast<size_t>(maxlen), format, arguments);
    va_end(arguments);
    s[maxlen - 1] = '\0';
    return result;
}

uint64_t kq_urlencode(char* dst, const char* src, uint64_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    if (dst == nullptr)
        return 0;
    *dst = '\0';
    if (src == nullptr)
        return 0;
    uint64_t position = 0;
    bool full = false;
    for (const char* p = src; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.' || c == '_';
        const uint64_t width = plain ? 1 : 3;
        // Every write is followed by a NUL, so the last byte touched is dst[size].
        if (!full && position + width - 1 < size) {
            if (plain) {
                dst[position] = static_cast<char>(c);
            } else {
                dst[position] = '%';
                dst[position + 1] = digits[c >> 4];
                dst[position + 2] = digits[c & 0x0F];
            }
            dst[position + width] = '\0';
        } else {
            full = true;
        }
        position += width;
    }
    return position;
}

uint64_t kq_ticks()
{
    // The monotonic clock does not jump when the system time is set, so differences between two
    // calls are usable as durations.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nanoseconds = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    return nanoseconds / 1000000u;
}

FILE* kq_fopen(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    return std::fopen(path, mode);
}

int kq_remove(const char* path)
{
    if (path == nullptr)
        return -1;
    return std::remove(path);
}

bool kq_mkdir(const char* path, int mode)
{
    if (path == nullptr)
        return false;
    // Cleared so that the directory gets exactly the mode asked for, then restored for the rest of
    // the process.
    const mode_t saved = umask(0);
    const int result = mkdir(path, static_cast<mode_t>(mode));
    umask(saved);
    return result == 0;
}

bool kq_exists(const std::string& path)
{
    struct stat info
    {};
    return stat(path.c_str(), &info) == 0;
}

bool kq_setFileAttributes(const std::string& path, int mode)
{
    return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool kq_isfile(const std::string& path)
{
    struct stat info
    {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & 0100000) != 0;
}

bool kq_replacefile(const std::string& path, const void* bytes, size_t length, int mode)
{
    std::string partial = path + ".XXXXXX";
    const int fd = mkstemp(partial.data());
    if (fd < 0)
        return false;
    bool written = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    const auto* data = static_cast<const uint8_t*>(bytes);
    for (size_t done = 0; written && done < length;) {
        const ssize_t count = write(fd, data + done, length - done);
        written = count > 0;
        if (written)
            done += static_cast<size_t>(count);
    }
    written = fsync(fd) == 0 && written;
    written = close(fd) == 0 && written;
    if (written && rename(partial.c_str(), path.c_str()) == 0)
        return true;
    unlink(partial.c_str());
    return false;
}

bool kq_setdirectory(const char* path)
{
    return path != nullptr && chdir(path) == 0;
}

bool kq_getdirectory(char* buf, uint64_t size)
{
    return buf != nullptr && size > 0 && getcwd(buf, size) != nullptr;
}

uint64_t kq_filesize(const char* path)
{
    FILE* file = kq_fopen(path, "rb");
    if (file == nullptr)
        return UINT64_MAX;
    // UINT64_MAX stands for failure, because 0 is the valid size of an empty file.
    uint64_t size = UINT64_MAX;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t end = ftello(file);
        if (end >= 0)
            size = static_cast<uint64_t>(end);
    }
    std::fclose(file);
    return size;
}

bool kq_fitsinmemory(uint64_t size)
{
    return size < kq_memorysize();
}

uint64_t kq_memorysize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0 || static_cast<uint64_t>(pages) > UINT64_MAX / static_cast<uint64_t>(pageSize))
        return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

bool kq_copyfile(const char* destination, const char* source, void (*progress)(double))
{
    // Measured before opening, both to scale the progress and to compare at the end. A null source
    // also ends here, since kq_filesize reports it as a failure.
    const uint64_t size = kq_filesize(source);
    if (size == UINT64_MAX || destination == nullptr)
        return false;
    FILE* in = std::fopen(source, "rb");
    if (in == nullptr)
        return false;
    FILE* out = std::fopen(destination, "wb");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    char block[1024];
    uint64_t done = 0;
    for (;;) {
        const size_t count = std::fread(block, 1, sizeof(block), in);
        if (count == 0)
            break;
        done += count;
        if (progress != nullptr)
            progress(static_cast<double>(done) / static_cast<double>(size));
        if (std::fwrite(block, 1, count, out) != count)
            break;
    }
    std::fclose(in);
    // A copy whose last bytes never reach the disk is no copy.
    const bool flushed = std::fclose(out) == 0;
    // done counts the bytes read, so a source that ended early or grew during the copy makes this
    // false. The destination file is left in place.
    return flushed && done == size;
}

// The one result buffer of all scans: each step overwrites it, even in a nested scan, so a caller
// copies what it wants to keep.
static dirEntry entry;

static dirEntry* fillEntry(DIR* directory)
{
    const dirent* found = readdir(directory);
    if (found == nullptr)
        return nullptr;
    unsigned char type = found->d_type;
    if (type == DT_UNKNOWN) {
        struct stat info
        {};
        if (fstatat(dirfd(directory), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    entry.type = type == DT_DIR ? 1 : type == DT_LNK ? 2 : 0;
    const size_t length = strnlen(found->d_name, sizeof(entry.name) - 1);
    std::memcpy(entry.name, found->d_name, length);
    entry.name[length] = '\0';
    return &entry;
}

dirEntry* kq_startscan(const char* path, void** handle)
{
    if (path == nullptr || handle == nullptr)
        return nullptr;
    DIR* directory = opendir(path);
    if (directory == nullptr)
        return nullptr;
    // The first entry is read at once, so "." and ".." can appear like any other name. If there is
    // none, the directory is closed here and the caller has nothing to end.
    dirEntry* first = fillEntry(directory);
    if (first == nullptr) {
        closedir(directory);
        *handle = nullptr;
        return nullptr;
    }
    *handle = directory;
    return first;
}

dirEntry* kq_scannext(void* handle)
{
    if (handle == nullptr)
        return nullptr;
    // Null at the end of the listing does not close the directory; kq_endscan still has to be
    // called.
    return fillEntry(static_cast<DIR*>(handle));
}

int kq_endscan(void* handle)
{
    if (handle == nullptr)
        return -1;
    return closedir(static_cast<DIR*>(handle));
}

bool kq_resolvelink(char* path, int max)
{
    if (path == nullptr || max < 0)
        return false;
    char target[2049];
    const ssize_t length = readlink(path, target, sizeof(target) - 1);
    if (length < 0)
        return false;
    target[length] = '\0';
    if (!kq_exists(target))
        return false;
    const size_t kept =
        static_cast<size_t>(length) < static_cast<size_t>(max) ? static_cast<size_t>(length) : static_cast<size_t>(max);
    std::memcpy(path, target, kept);
    path[kept] = '\0';
    return true;
}
