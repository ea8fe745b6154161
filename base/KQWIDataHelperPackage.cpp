/*
 * Checks a package image held in memory and reads its descriptive fields. verifyPackage goes from
 * header checks through an MD5 comparison to a walk over the node list, and stops at the first
 * failure. It leaves the reason in the shared lastErrorStr1 and lastErrorStr2, which the next
 * verification clears. getPackageInfo makes none of these checks and returns whatever it could
 * read, with defaults for the rest.
 */
#include "base/KQWIDataHelper.h"

#include "base/KQCrypto.h"
#include "base/KQPackageReader.h"

#include <cstring>

namespace {

const char* const notAPackage = "This is not a valid ovpackage file.";

bool fail(const char* title, const char* detail)
{
    KQWIDataHelper::lastErrorStr1 = title;
    KQWIDataHelper::lastErrorStr2 = detail;
    return false;
}

} // namespace

bool KQWIDataHelper::verifyPackage(const KQPackage* package, uint64_t size)
{
    return verifyPackage(package, size, nullptr);
}

bool KQWIDataHelper::verifyPackage(const KQPackage* package, uint64_t size, const uint8_t* digest)
{
    lastErrorStr1.clear();
    lastErrorStr2.clear();
    // This failure leaves both error texts empty, which is how a caller can tell it from the
    // failures that come with an explanation.
    if (package == nullptr || size < smallestPackage)
        return false;
    if (KQPackageReader::readWord(package, size, 0) != packageMagic)
        return fail("Invalid Package", notAPackage);
    if (KQPackageReader::totalSize(package, size) != size)
        return fail("File corrupted.", "Filesize mismatch.");

    // Declared outside the branch because digest may point into it until the comparison.
    KQCrypto::md5Context computed;
    if (digest == nullptr) {
        // The hash starts at packageVersionOffset, so a change to the bytes before it does not
        // alter the computed digest.
        KQCrypto::md5(package + packageVersionOffset, size - packageVersionOffset, &computed);
        digest = computed.digest;
    }
    if (std::memcmp(digest, package + packageDigestOffset, sizeof(computed.digest)) != 0)
        return fail("File corrupted.", "Installer was corrupted.");

    // An archive, node count or node length that reaches outside the image counts as a broken
    // node, so that the installer can rely on every node lying inside.
    const int64_t archive = KQPackageReader::archiveOffset(package, size);
    if (archive < 0)
        return fail("Unpack error (node)", notAPackage);
    if (KQPackageReader::readWord(package, size, archive) != archiveMagic)
        return fail("Unpack error (arch)", notAPackage);
    const int32_t count = KQPackageReader::readWord(package, size, archive + 4);
    // Nodes follow the magic and count words: with the archive at 100, the count is read at 104
    // and the first node at 108.
    uint64_t at = static_cast<uint64_t>(archive) + 8;
    for (int32_t i = 0; i < count; ++i) {
        KQPackageNode node;
        if (!KQPackageReader::readNode(package + at, size - at, node) || node.magic != nodeMagic)
            return fail("Unpack error (node)", notAPackage);
        at += static_cast<uint64_t>(node.length);
    }
    return true;
}

KQPackageInfo KQWIDataHelper::getPackageInfo(const KQPackage* package, uint64_t size)
{
    KQPackageInfo info;
    if (package == nullptr)
        return info;
    info.location = KQPackageReader::readWord(package, size, packageLocationOffset);
    info.platform = KQPackageReader::readWord(package, size, packagePlatformOffset);
    const int32_t version = KQPackageReader::readWord(package, size, packageVersionOffset);
    if (version == 2 || version == 3) {
        // In version 3 the four words sit 4 bytes later, at 40, 44, 48 and 52 instead of 36 to 48.
        // Other versions leave them at their defaults.
        const uint64_t words = version == 3 ? 40 : 36;
        for (uint64_t i = 0; i < 4; ++i)
            info.words[i] = static_cast<uint32_t>(KQPackageReader::readWord(package, size, words + 4 * i));
    }
    const int64_t archive = KQPackageReader::archiveOffset(package, size);
    if (archive < 0)
        return info;
    const int32_t count = KQPackageReader::readWord(package, size, archive + 4);
    uint64_t at = static_cast<uint64_t>(archive) + 8;
    for (int32_t i = 0; i < count; ++i) {
        KQPackageNode node;
        if (!KQPackageReader::readNode(package + at, size - at, node))
            break;
        // The first directory or file node names the product; nodes of other types before it are
        // stepped over by their length.
        if (node.type == nodeDirectory || node.type == nodeFile) {
            info.productName = KQPackageReader::productName(node);
            break;
        }
        at += static_cast<uint64_t>(node.length);
    }
    return info;
}
