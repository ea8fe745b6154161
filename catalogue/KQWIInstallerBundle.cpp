/*
 * Reads and builds the front part of an installer bundle, and loads packages from a bundle or a
 * single file to verify them. A caller reads the header, hands it to readText, then steps through
 * the members with readMember, adding each returned size to the offset to reach the next one. The
 * reading calls open and close the file themselves, so no descriptor outlives a call. Package
 * failures are explained in the last-error texts of KQWIDataHelper; header and text failures show
 * only in the return value.
 */
#include "catalogue/KQWIInstallerBundle.h"

#include "base/KQData.h"
#include "base/KQPackage.h"
#include "base/KQPackageReader.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

static bool fail(const char* title, const char* detail)
{
    KQWIDataHelper::lastErrorStr1 = title;
    KQWIDataHelper::lastErrorStr2 = detail;
    return false;
}

// Failed opens and reads of a member end here too, so they show the same texts as a bundle that
// was cut short.
static bool truncatedMember()
{
    return fail("File corrupted.", "Filesize mismatch.");
}

static bool notAPackage()
{
    return fail("Invalid Package", "This is not a valid ovpackage file.");
}

int KQWIInstallerBundle::readHeader(const std::string& path, Header& header)
{
    uint64_t fileSize = 0;
    const int fd = KQData::openRegularFile(path.c_str(), fileSize);
    if (fd < 0)
        return headerUnreadable;
    // Tested before reading, so that a file that is merely too short gets its own result instead
    // of counting as unreadable.
    if (fileSize < headerSize) {
        close(fd);
        return headerTooShort;
    }
    KQData bytes;
    const bool read = bytes.readFrom(fd, headerSize, 0);
    close(fd);
    if (!read)
        return headerUnreadable;
    int word = 0;
    // Each call returns the position behind the word it read, so the order of the calls is the
    // order of the words in the file.
    const char* at = kq_buftoint32(reinterpret_cast<const char*>(bytes.getPtr()), &header.magic);
    at = kq_buftoint32(at, &header.platform);
    at = kq_buftoint32(at, &word);
    header.packageCount = static_cast<uint32_t>(word);
    kq_buftoint32(at, &word);
    header.textLength = static_cast<uint32_t>(word);
    header.fileSize = fileSize;
    return headerRead;
}

bool KQWIInstallerBundle::readText(const std::string& path, const Header& header, std::string& text)
{
    text.clear();
    // The first test keeps the subtraction from wrapping. A file of 20 bytes leaves room for at
    // most 4 bytes of text.
    if (header.fileSize < headerSize || header.textLength > header.fileSize - headerSize)
        return false;
    // An empty text is a success and needs no second opening of the file.
    if (header.textLength == 0)
        return true;
    uint64_t fileSize = 0;
    const int fd = KQData::openRegularFile(path.c_str(), fileSize);
    if (fd < 0)
        return false;
    // Straight into the text, which is then the only copy of it. The file may have changed since
    // its header was read.
    bool read = fileSize >= headerSize && header.textLength <= fileSize - headerSize;
    if (read) {
        text.resize(header.textLength);
        read = KQData::readFully(fd, text.data(), header.textLength, headerSize);
    }
    close(fd);
    if (!read)
        text.clear();
    return read;
}

bool KQWIInstallerBundle::buildHeader(KQData& buffer, int32_t platform, uint32_t packageCount, const std::string& text)
{
    const size_t length = std::strlen(text.c_str());
    // The limit leaves room for the header, so 16 + length still fits in 32 bits.
    if (length > UINT32_MAX - headerSize)
        return false;
    // The old contents are given up only after the length is accepted; a refused text leaves the
    // buffer as it was.
    buffer.dealloc();
    buffer.alloc(headerSize + length, false);
    char* at = reinterpret_cast<char*>(buffer.getPtr());
    at = kq_int32tobuf(at, magic);
    at = kq_int32tobuf(at, platform);
    at = kq_int32tobuf(at, static_cast<int>(packageCount));
    at = kq_int32tobuf(at, static_cast<int>(length));
    std::memcpy(at, text.c_str(), length);
    return true;
}

// The member at `offset` into `image` and its size into `size`; false with the last-error texts
// when the checks of readMember fail.
static bool readMemberImage(int fd, uint64_t offset, uint64_t fileSize, uint64_t& size, KQData& image)
{
    KQData header;
    if (!header.readFrom(fd, KQWIInstallerBundle::memberHeaderSize, offset))
        return truncatedMember();
    // A negative 32-bit size widens to more than any file holds.
    size = KQPackageReader::totalSize(header.getPtr(), header.getSize());
    // readMember has made sure that offset does not exceed fileSize, so this cannot wrap. At
    // offset 1000 of 1500 bytes, a size of 501 is refused.
    if (size > fileSize - offset)
        return truncatedMember();
    // Reached only when the bundle has that many bytes left; a size beyond both limits is reported
    // as a mismatch above.
    if (size > KQWIInstallerBundle::largestMember)
        return fail("Package too large.", "Packages inside an installer bundle must be smaller than 2 GB.");
    if (size < smallestPackage)
        return notAPackage();
    if (!image.readFrom(fd, size, offset))
        return truncatedMember();
    return true;
}

bool KQWIInstallerBundle::readMember(const std::string& path, uint64_t offset, uint64_t fileSize, uint64_t& size)
{
    // Stays 0 when the member's header is never read; a failure after that leaves the size the
    // header stated.
    size = 0;
    if (offset > fileSize || fileSize - offset < memberHeaderSize)
        return truncatedMember();
    uint64_t currentSize = 0;
    const int fd = KQData::openRegularFile(path.c_str(), currentSize);
    if (fd < 0)
        return truncatedMember();
    KQData image;
    const bool read = readMemberImage(fd, offset, fileSize, size, image);
    // The helper has several exits but the descriptor is closed once here, before the
    // verification, which needs only the image.
    close(fd);
    return read && verifyImported(image);
}

// The whole package file once its header gives the file's own size; false with the last-error
// texts otherwise, before anything but the header is read.
static bool readWholePackage(int fd, uint64_t fileSize, KQData& image)
{
    KQData header;
    // The minimum lets a file shorter than 52 bytes still have its first word checked. The magic
    // comes before the size, so a foreign file is called invalid rather than corrupted.
    if (fileSize == 0 || !header.readFrom(fd, std::min(fileSize, KQWIInstallerBundle::memberHeaderSize), 0)
        || KQPackageReader::readWord(header.getPtr(), header.getSize(), 0) != packageMagic)
        return notAPackage();
    if (KQPackageReader::totalSize(header.getPtr(), header.getSize()) != fileSize)
        return truncatedMember();
    // A single package is limited by the machine's memory, not by largestMember, which applies to
    // bundle members.
    if (!kq_fitsinmemory(fileSize))
        return fail("Package too large.", "The package does not fit in the memory of this computer.");
    if (!image.readFrom(fd, fileSize, 0))
        return truncatedMember();
    return true;
}

bool KQWIInstallerBundle::readPackageFile(const std::string& path)
{
    uint64_t fileSize = 0;
    const int fd = KQData::openRegularFile(path.c_str(), fileSize);
    if (fd < 0)
        return notAPackage();
    KQData image;
    const bool read = readWholePackage(fd, fileSize, image);
    close(fd);
    return read && verifyImported(image);
}

bool KQWIInstallerBundle::verifyImported(const KQData& image)
{
    if (KQWIDataHelper::verifyPackage(image.getPtr(), image.getSize()))
        return true;
    // An empty title means that verifyPackage gave up before it could set any text, so one is
    // supplied here; otherwise its own texts are kept.
    return KQWIDataHelper::lastErrorStr1.empty() ? notAPackage() : false;
}
