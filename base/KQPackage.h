#pragma once

#include <cstdint>
#include <string>

// A package image: the whole .ovpackage file in memory, always passed together with its size.
using KQPackage = uint8_t;

// Install location code of a package header (the word at offset 24).
enum InstallLocation : int32_t
{
    locationPlugins = 0,
    locationAU = 1,
    locationAAX = 2,
    locationVST2 = 3,
    locationVST3 = 4,
    locationNetDSP = 5,
    locationApplications = 6,
    locationTemp = 7,
};

// Target platform code of a package header (the word at offset 28).
enum TargetPlatform : int32_t
{
    platformMac = 0,
    platformWindows = 1,
    platformWindows64 = 2,
    platformWindows32 = 3,
    platformVenue = 4,
    platformAny = -1,
};

// Node types of a package archive.
enum KQPackageNodeType : int32_t
{
    nodeDirectory = 0,
    nodeFile = 1,
    nodePreInstallScript = 2,
    nodePostInstallScript = 3,
};

// What getPackageInfo reads from a header and the first directory or file node.
struct KQPackageInfo
{
    int32_t location = 0;
    int32_t platform = 0;
    uint32_t words[4] = {};
    std::string productName;
};

// The magic words, each four ASCII bytes read as one big-endian word.
constexpr int32_t packageMagic = 0x6b71706b; // "kqpk"
constexpr int32_t archiveMagic = 0x6b716172; // "kqar"
constexpr int32_t nodeMagic = 0x6b716e64;    // "kqnd"

// Layout of the header: the oldest layout (any version but 2 and 3) has its archive at a fixed
// offset; versions 2 and 3 name it in a word at 64 and 68.
constexpr uint64_t packageDigestOffset = 4;
constexpr uint64_t packageVersionOffset = 20;
constexpr uint64_t packageLocationOffset = 24;
constexpr uint64_t packagePlatformOffset = 28;
constexpr uint64_t packageSizeOffset = 32;
constexpr uint64_t oldestArchiveOffset = 52;
constexpr uint64_t version2ArchiveField = 64;
constexpr uint64_t version3ArchiveField = 68;
constexpr uint64_t nodeHeaderSize = 20;
constexpr uint64_t smallestPackage = 97;
