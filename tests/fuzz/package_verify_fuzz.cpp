// Package images as a download could deliver them, then the same image with a matching size field
// and digest, so that the archive and node checks behind the digest are reached too.
#include "base/KQCrypto.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    std::vector<uint8_t> image(bytes, bytes + length);
    KQWIDataHelper::verifyPackage(image.data(), image.size());
    if (image.size() < 40)
        return 0;
    int version = 0;
    kq_buftoint32(reinterpret_cast<const char*>(image.data() + 20), &version);
    if (version == 3)
        kq_uint64tobuf(reinterpret_cast<char*>(image.data() + 32), image.size());
    else
        kq_int32tobuf(reinterpret_cast<char*>(image.data() + 32), static_cast<int>(image.size()));
    KQCrypto::md5Context digest;
    KQCrypto::md5(image.data() + 20, image.size() - 20, &digest);
    std::memcpy(image.data() + 4, digest.digest, 16);
    if (KQWIDataHelper::verifyPackage(image.data(), image.size()))
        KQWIDataHelper::getPackageInfo(image.data(), image.size());
    return 0;
}
