#pragma once

#include "platform/xpc/XPCTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A client requirement in the form
//   identifier "com.example.app" and (sha256 "<hex>" or sha256 "<hex>")
// (parentheses optional with one digest). The digests name the executables allowed to connect;
// the identifier is the bundle identifier of the application they belong to.
class XPCCodeRequirement
{
public:
    // False, and the requirement admits nobody, when the text is not of that form.
    bool parse(const std::string& text);

    bool isValid() const { return !bundleIdentifier.empty() && !digests.empty(); }
    const std::string& identifier() const { return bundleIdentifier; }
    const std::vector<std::string>& allowedDigests() const { return digests; }

    // True when the caller's executable digest is one of the allowed ones.
    bool isSatisfiedBy(const XPCCaller& caller) const;
    bool admitsDigest(const std::string& digest) const;

    // The digest of the file at path in the requirement's form (SHA-256, lower-case hex); empty
    // when it is no regular file or can't be read to its end.
    static std::string digestOfFile(const std::string& path);
    // The same for the file open at `fd`, read from its start; empty as well when it holds more
    // than `maxSize` bytes, which are then not read.
    static std::string digestOfDescriptor(int fd, uint64_t maxSize);
    static std::string digestOfData(const void* bytes, size_t size);

private:
    std::string bundleIdentifier;
    std::vector<std::string> digests;
};
