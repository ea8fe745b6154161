#pragma once

#include "base/KQPackage.h"

#include <cstdint>
#include <string>
#include <vector>

// Builds .ovpackage images: header in one of the three layouts, the archive of nodes with
// kq77-packed payloads, and the digest. Nodes keep the order in which they are added.
class KQPackageWriter
{
public:
    // Layout version 2 (68-byte header), 3 (72 bytes, 64-bit size) or any other value for the
    // oldest layout (archive at 52).
    uint32_t version = 3;
    int32_t location = locationPlugins;
    int32_t platform = platformAny;
    uint32_t words[4] = {};
    // Entropy factor of the encoder: 0 keeps the full window.
    double factor = 0;

    void addDirectory(const std::string& path, int mode);
    void addFile(const std::string& path, const std::vector<uint8_t>& bytes, int mode);
    void addFile(const std::string& path, const std::string& bytes, int mode);
    void addPreInstallScript(const std::string& path, const std::string& text, int mode = 0755);
    void addPostInstallScript(const std::string& path, const std::string& text, int mode = 0755);
    // A node whose payload is stored as given (not packed): for broken streams in tests.
    void addRawNode(int32_t type, int mode, const std::string& path, const std::vector<uint8_t>& payload);

    // Adds every directory (before what it holds) and regular file below `folder`, sorted by
    // name, with their permission bits, below `prefix` in the package. Fails with a message
    // for links, special files, empty files (an empty stream does not install) and
    // unreadable entries.
    bool addTree(const std::string& folder, std::string& error, const std::string& prefix = "");

    // The whole image; empty with a message when it does not fit its layout's size field.
    std::vector<uint8_t> build(std::string& error) const;
    bool write(const std::string& path, std::string& error) const;

    size_t nodeCount() const { return nodes.size(); }

private:
    struct Node
    {
        int32_t type;
        int32_t mode;
        std::string path;
        std::vector<uint8_t> payload;
    };
    std::vector<Node> nodes;
};
