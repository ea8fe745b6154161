#pragma once

#include "platform/xpc/XPCTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Values in the bus's serialised form (a D-Bus tuple of the given type letters), so that the
// listener and the connection share one codec without a GLib type in a header.

// The D-Bus signature of a tuple of the type letters ("sxy" -> "(sxay)"); empty for an unknown
// letter.
std::string xpcTupleSignature(const std::string& types);

// False when the values do not match the letters.
bool xpcEncode(const std::vector<XPCValue>& values, const std::string& types, std::vector<uint8_t>& serialised);

// False when the data is not a well-formed tuple of the letters.
bool xpcDecode(const std::vector<uint8_t>& serialised, const std::string& types, std::vector<XPCValue>& values);

// Control interface of every service: the connection's handshake, in which the listener decides
// whether it accepts the client.
constexpr const char* kXPCControlInterface = "com.orvanta.XPCConnection";
constexpr const char* kXPCControlConnect = "Connect";
