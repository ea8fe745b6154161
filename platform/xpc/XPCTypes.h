#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <sys/types.h>

constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
constexpr const char* NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
// Errors of the connection itself (refused, invalidated, not delivered).
constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
constexpr int64_t NSXPCConnectionInterrupted = 4097;
constexpr int64_t NSXPCConnectionInvalid = 4099;

// An NSError as it crosses the bus: a domain, a code and the user information texts. An empty
// domain is no error (nil).
struct XPCError
{
    std::string domain;
    int64_t code = 0;
    std::map<std::string, std::string> userInfo;

    bool isNil() const { return domain.empty(); }
};

// One argument or reply value. Type letters of an XPCInterface method: 's' string, 'x' signed
// 64-bit integer, 'y' bytes, 'e' error or nil.
using XPCValue = std::variant<std::string, int64_t, std::vector<uint8_t>, XPCError>;

// The process at the other end of a connection, as the bus reports it (GetConnectionCredentials)
// and the kernel confirms it; never what the process says about itself.
struct XPCCaller
{
    std::string busName;
    pid_t pid = 0;
    uid_t uid = 0;
    uint64_t startTime = 0;
    std::string executablePath;
    std::string executableDigest; // SHA-256 of the executable, lower-case hex
    // The call carried the bus's interactive-authorization flag: polkit may ask the user.
    bool interactive = false;
};
