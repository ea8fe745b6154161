/*
 * Decodes the header and nodes of a package image without copying payloads. The version word
 * decides where the total size and the archive offset are found; from that offset a caller steps
 * through nodes with readNode. Lengths are checked before a pointer is formed from them, and
 * payload pointers stay usable only as long as the image. The name helpers work on the decoded
 * path alone.
 */
#include "base/KQPackageReader.h"

#include "base/KQUtils.h"

#include <cstring>

int32_t KQPackageReader::readWord(const KQPackage* image, uint64_t size, uint64_t offset)
{
    // The offset is compared first so that the subtraction cannot wrap. With size 10 and offset 8
    // only 2 bytes remain, so the result is 0.
    if (image == nullptr || offset > size || size - offset < 4)
        return 0;
    int value = 0;
    kq_buftoint32(reinterpret_cast<const char*>(image + offset), &value);
    return value;
}

uint64_t KQPackageReader::totalSize(const KQPackage* image, uint64_t size)
{
    if (readWord(image, size, packageVersionOffset) == 3) {
        if (size < packageSizeOffset + 8)
            return 0;
        uint64_t value = 0;
        kq_buftouint64(reinterpret_cast<const char*>(image + packageSizeOffset), &value);
        return value;
    }
    // A word of 0xFFFFFFFF is -1 and widens to UINT64_MAX, not to 4294967295.
    return static_cast<uint64_t>(static_cast<int64_t>(readWord(image, size, packageSizeOffset)));
}

int64_t KQPackageReader::archiveOffset(const KQPackage* image, uint64_t size)
{
    if (image == nullptr || size < oldestArchiveOffset)
        return -1;
    const int32_t version = readWord(image, size, packageVersionOffset);
    int64_t offset = static_cast<int64_t>(oldestArchiveOffset);
    if (version == 2 || version == 3) {
        const uint64_t field = version == 2 ? version2ArchiveField : version3ArchiveField;
        if (size < field + 4)
            return -1;
        offset = readWord(image, size, field);
    }
    // Negative offsets are refused before the cast, which would turn them into huge values.
    if (offset < 0 || static_cast<uint64_t>(offset) > size || size - static_cast<uint64_t>(offset) < 8)
        return -1;
    return offset;
}

bool KQPackageReader::readNode(const uint8_t* at, uint64_t available, KQPackageNode& node)
{
    if (at == nullptr || available < nodeHeaderSize)
        return false;
    const char* bytes = reinterpret_cast<const char*>(at);
    int nameLength = 0;
    // The magic is stored but not compared, so the caller has to check it against nodeMagic.
    kq_buftoint32(bytes, &node.magic);
    kq_buftoint32(bytes + 4, &node.length);
    kq_buftoint32(bytes + 8, &node.type);
    kq_buftoint32(bytes + 12, &node.mode);
    kq_buftoint32(bytes + 16, &nameLength);
    if (nameLength < 0 || node.length < 0)
        return false;
    const uint64_t length = static_cast<uint64_t>(node.length);
    const uint64_t name = static_cast<uint64_t>(nameLength);
    // The sum is made in 64 bits and cannot overflow. A length of 40 with a 12-byte name leaves a
    // payload of 8 bytes at offset 32.
    if (length > available || length < nodeHeaderSize + name)
        return false;
    const char* field = bytes + nodeHeaderSize;
    // The search stops at the end of the name field, which need not hold a NUL. The payload starts
    // after the whole field, padding included.
    const void* end = std::memchr(field, 0, name);
    node.path.assign(field, end != nullptr ? static_cast<const char*>(end) - field : nameLength);
    node.payload = at + nodeHeaderSize + name;
    node.payloadSize = length - nodeHeaderSize - name;
    return true;
}

std::string KQPackageReader::productName(const KQPackageNode& node)
{
    std::string name = node.path;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (node.type != nodeFile)
        return name;
    // "Synth Manual.pdf" has lost its extension by now and becomes "Synth".
    for (const char* suffix : {" Manual", " Handbuch", " Anleitung"}) {
        const size_t at = name.find(suffix);
        if (at != std::string::npos)
            name.erase(at);
    }
    return name;
}

bool KQPackageReader::isSafeRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        // Only a whole component counts: "a/../b" is refused, while "a..b" and "..." pass.
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return false;
        start = slash + 1;
    }
    return true;
}
