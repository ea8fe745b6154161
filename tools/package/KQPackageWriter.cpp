#include "tools/package/KQPackageWriter.h"

#include "base/KQCrypto.h"
#include "base/KQData.h"
#include "base/KQLZCodec.h"
#include "base/KQUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>

namespace {

std::vector<uint8_t> packed(const uint8_t* bytes, size_t size)
{
    KQData input(size);
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (size > 0)
        std::memcpy(input.getPtr(), bytes, size);
    KQData output;
    KQLZCodec codec;
    codec.pack(&input, &output, nullptr, nullptr, 0);
    return std::vector<uint8_t>(output.getPtr(), output.getPtr() + output.getSize());
}

// Overwrites bytes that already exist and never grows the image, so the caller has to resize it
// first.
void putWord(std::vector<uint8_t>& image, size_t offset, int32_t value)
{
    kq_int32tobuf(reinterpret_cast<char*>(image.data() + offset), value);
}

} // namespace

void KQPackageWriter::addDirectory(const std::string& path, int mode)
{
    nodes.push_back({nodeDirectory, mode, path, {}});
}

void KQPackageWriter::addFile(const std::string& path, const std::vector<uint8_t>& bytes, int mode)
{
    nodes.push_back({nodeFile, mode, path, packed(bytes.data(), bytes.size())});
}

void KQPackageWriter::addFile(const std::string& path, const std::string& bytes, int mode)
{
    nodes.push_back({nodeFile, mode, path, packed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())});
}

void KQPackageWriter::addPreInstallScript(const std::string& path, const std::string& text, int mode)
{
    nodes.push_back(
        {nodePreInstallScript, mode, path, packed(reinterpret_cast<const uint8_t*>(text.data()), text.size())});
}

void KQPackageWriter::addPostInstallScript(const std::string& path, const std::string& text, int mode)
{
    nodes.push_back(
        {nodePostInstallScript, mode, path, packed(reinterpret_cast<const uint8_t*>(text.data()), text.size())});
}

void KQPackageWriter::addRawNode(int32_t type, int mode, const std::string& path, const std::vector<uint8_t>& payload)
{
    nodes.push_back({type, mode, path, payload});
}

bool KQPackageWriter::addTree(const std::string& folder, std::string& error, const std::string& prefix)
{
    std::error_code code;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        entries.push_back(*it);
    if (code) {
        error = "cannot read folder " + folder + ": " + code.message();
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        const std::string source = entry.path().string();
        const std::string name = prefix + entry.path().filename().string();
        struct stat info
        {};
        if (::lstat(source.c_str(), &info) != 0) {
            error = "cannot read " + source + ": " + std::strerror(errno);
            return false;
        }
        const int mode = static_cast<int>(info.st_mode & 07777);
        if (S_ISDIR(info.st_mode)) {
            addDirectory(name, mode);
            if (!addTree(source, error, name + "/"))
                return false;
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            error = "only folders and regular files can be packaged: " + source;
            return false;
        }
        std::ifstream file(source, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof()) {
            error = "cannot read " + source;
            return false;
        }
        if (bytes.empty()) {
            error = "empty files cannot be installed from a package: " + source;
            return false;
        }
        addFile(name, bytes, mode);
    }
    return true;
}

std::vector<uint8_t> KQPackageWriter::build(std::string& error) const
{
    const bool wide = version == 3;
    // This is also the archive's offset. The 8 bytes added below hold the archive magic and the
    // node count, so in layout 3 the first node starts at 72 + 8 = 80.
    const size_t headerSize = version == 2 ? 68 : wide ? 72 : 52;
    std::vector<uint8_t> image(headerSize + 8, 0);
    putWord(image, 0, packageMagic);
    putWord(image, packageVersionOffset, static_cast<int32_t>(version));
    putWord(image, packageLocationOffset, location);
    putWord(image, packagePlatformOffset, platform);
    // The oldest layout has neither the four words nor an archive offset field. The words take
    // bytes 36 to 51 in layout 2 and 40 to 55 in layout 3.
    if (version == 2 || wide) {
        for (size_t i = 0; i < 4; ++i)
            putWord(image, (wide ? 40 : 36) + 4 * i, static_cast<int32_t>(words[i]));
        putWord(image, wide ? version3ArchiveField : version2ArchiveField, static_cast<int32_t>(headerSize));
    }
    putWord(image, headerSize, archiveMagic);
    putWord(image, headerSize + 4, static_cast<int32_t>(nodes.size()));

    for (const Node& node : nodes) {
        // The name field holds the path and its NUL, padded to whole words.
        const size_t nameLength = (node.path.size() + 1 + 3) / 4 * 4;
        // A path of 7 characters takes 8 name bytes and one of 8 takes 12. The payload is not
        // padded, so the next node may start at any offset.
        const size_t length = nodeHeaderSize + nameLength + node.payload.size();
        if (length > static_cast<size_t>(INT32_MAX)) {
            error = "node too large: " + node.path;
            return {};
        }
        const size_t at = image.size();
        // The zero fill supplies the NUL and the padding after the path. Resizing can move the
        // buffer, so positions are kept as offsets, not pointers.
        image.resize(at + length, 0);
        putWord(image, at, nodeMagic);
        putWord(image, at + 4, static_cast<int32_t>(length));
        putWord(image, at + 8, node.type);
        putWord(image, at + 12, node.mode);
        putWord(image, at + 16, static_cast<int32_t>(nameLength));
        std::memcpy(image.data() + at + nodeHeaderSize, node.path.data(), node.path.size());
        if (!node.payload.empty())
            std::memcpy(image.data() + at + nodeHeaderSize + nameLength, node.payload.data(), node.payload.size());
    }

    if (wide) {
        kq_uint64tobuf(reinterpret_cast<char*>(image.data() + packageSizeOffset), image.size());
    } else {
        if (image.size() > static_cast<size_t>(INT32_MAX)) {
            error = "package too large for its layout: use layout 3";
            return {};
        }
        putWord(image, packageSizeOffset, static_cast<int32_t>(image.size()));
    }
    KQCrypto::md5Context digest;
    // The digest covers everything from the version field to the end, so those bytes must be final
    // by now.
    KQCrypto::md5(image.data() + packageVersionOffset, image.size() - packageVersionOffset, &digest);
    std::memcpy(image.data() + packageDigestOffset, digest.digest, sizeof(digest.digest));
    return image;
}

bool KQPackageWriter::write(const std::string& path, std::string& error) const
{
    const std::vector<uint8_t> image = build(error);
    // A successful image holds at least its header, so an empty one can only mean failure.
    if (image.empty())
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffer, so the test below catches late write errors as well as a failed
    // open.
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
