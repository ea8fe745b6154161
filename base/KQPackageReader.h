#pragma once

#include "base/KQPackage.h"

#include <cstdint>
#include <string>

// One node of an archive as it lies in the image; pointers reach into the image.
struct KQPackageNode
{
    int32_t magic = 0;
    int32_t length = 0;
    int32_t type = 0;
    int32_t mode = 0;
    // The name field up to its first NUL, or the whole field when it holds none.
    std::string path;
    const uint8_t* payload = nullptr;
    uint64_t payloadSize = 0;
};

// Bounds-checked reads of a package image shared by the verifier, the installer and the tools.
// Nothing here reads a byte outside the `size` bytes it is given.
class KQPackageReader
{
public:
    // Big-endian words of the header; 0 for a field that lies past `size`.
    static int32_t readWord(const KQPackage* image, uint64_t size, uint64_t offset);
    // The total-size field: 8 bytes for version 3, else the signed word widened with its sign.
    static uint64_t totalSize(const KQPackage* image, uint64_t size);
    // Offset of the archive, or -1 when the header or the archive's first 8 bytes lie outside
    // the image.
    static int64_t archiveOffset(const KQPackage* image, uint64_t size);
    // Reads the node at `at` with `available` bytes to the image's end; false when its header,
    // name field or payload would reach past them, or its length is below 20 + name length.
    static bool readNode(const uint8_t* at, uint64_t available, KQPackageNode& node);
    // The product name of a node: its path without the last "." and what follows; for a file
    // also cut before " Manual", " Handbuch" and " Anleitung".
    static std::string productName(const KQPackageNode& node);
    // Relative below an install root: not empty, not absolute, no ".." component.
    static bool isSafeRelativePath(const std::string& path);
};
