// Installer bundles as an import meets them: the header and text checks, then the walk over the
// members that the installation worker makes, each member checked before the helper would be
// asked for it. The same bytes are also walked behind a valid header, so that the walk is
// reached whatever the first 16 bytes hold.
#include "catalogue/KQWIInstallerBundle.h"
#include "tests/fuzz/FuzzSandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string bundlePath;

bool writeBundle(const uint8_t* prefix, size_t prefixLength, const uint8_t* bytes, size_t length)
{
    FILE* file = std::fopen(bundlePath.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = (prefixLength == 0 || std::fwrite(prefix, 1, prefixLength, file) == prefixLength)
                         && (length == 0 || std::fwrite(bytes, 1, length, file) == length);
    return std::fclose(file) == 0 && written;
}

void walk()
{
    KQWIInstallerBundle::Header header;
    if (KQWIInstallerBundle::readHeader(bundlePath, header) != KQWIInstallerBundle::headerRead)
        return;
    std::string text;
    if (!KQWIInstallerBundle::readText(bundlePath, header, text))
        return;
    uint64_t offset = KQWIInstallerBundle::headerSize + header.textLength;
    for (uint32_t k = 0; k < header.packageCount; ++k) {
        uint64_t size = 0;
        if (!KQWIInstallerBundle::readMember(bundlePath, offset, header.fileSize, size))
            return;
        offset += size;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bundlePath = fuzzsandbox::enter() + "/Installer.ovbundle";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (writeBundle(nullptr, 0, bytes, length))
        walk();
    // "kqbd", platform 0, eight members, no text.
    static const uint8_t header[16] = {'k', 'q', 'b', 'd', 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0};
    if (writeBundle(header, sizeof header, bytes, length))
        walk();
    return 0;
}
