#pragma once

#include "tools/package/KQPackageWriter.h"
#include "base/KQCrypto.h"
#include "base/KQUtils.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Helpers of the package tests: images from the tools' writer, and edits of their bytes.
namespace packageimage {

inline std::vector<uint8_t> build(const KQPackageWriter& writer)
{
    std::string error;
    return writer.build(error);
}

inline void putWord(std::vector<uint8_t>& image, size_t offset, int32_t value)
{
    kq_int32tobuf(reinterpret_cast<char*>(image.data() + offset), value);
}

inline int32_t word(const std::vector<uint8_t>& image, size_t offset)
{
    int value = 0;
    kq_buftoint32(reinterpret_cast<const char*>(image.data() + offset), &value);
    return value;
}

// Writes the size field of the image's layout and the digest, after the test changed bytes.
inline void reseal(std::vector<uint8_t>& image)
{
    if (word(image, 20) == 3)
        kq_uint64tobuf(reinterpret_cast<char*>(image.data() + 32), image.size());
    else
        putWord(image, 32, static_cast<int32_t>(image.size()));
    KQCrypto::md5Context digest;
    KQCrypto::md5(image.data() + 20, image.size() - 20, &digest);
    std::memcpy(image.data() + 4, digest.digest, 16);
}

// Offset of the archive as the writer lays it out.
inline size_t archiveAt(const std::vector<uint8_t>& image)
{
    const int32_t version = word(image, 20);
    return version == 2 ? 68 : version == 3 ? 72 : 52;
}

} // namespace packageimage
