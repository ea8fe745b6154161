#pragma once

#include "platform/xpc/XPCInterface.h"
#include "platform/xpc/XPCTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The option of a connection to a service of the system domain (the system bus).
constexpr uint64_t NSXPCConnectionPrivileged = 1 << 12;

// The client side of a connection to a Mach service: the service's name on the bus (system
// bus with NSXPCConnectionPrivileged, else the session bus). Replies, error handlers and the
// invalidation handler run on the connection's own private thread (its queue), one at a time.
// Calls carry the bus's interactive-authorization flag and wait without a bus time-out: the
// caller's own waiting decides.
class XPCConnection
{
public:
    using ReplyHandler = std::function<void(const std::vector<XPCValue>&)>;
    using ErrorHandler = std::function<void(const XPCError&)>;

    XPCConnection(std::string machServiceName, uint64_t options);
    // Invalidates the connection; waits until every pending handler has run.
    ~XPCConnection();
    XPCConnection(const XPCConnection&) = delete;
    XPCConnection& operator=(const XPCConnection&) = delete;

    void setRemoteObjectInterface(const XPCInterface& remoteInterface);
    // Runs once, on the queue, when the connection becomes invalid: the service refused the
    // client or cannot be started, the service went away, the bus closed, or invalidate().
    void setInvalidationHandler(std::function<void()> handler);

    // Starts the connection: the bus starts the service when needed (bus activation) and the
    // service decides whether it accepts this client. Returns at once.
    void resume();
    void invalidate();
    bool isInvalidated() const;

    // One call of the remote interface. Exactly one of the handlers runs: `reply` with the
    // method's reply values, or `errorHandler` (domain NSCocoaErrorDomain) when the call could
    // not be delivered or answered: unknown method, wrong arguments, refused client, invalid
    // connection.
    void sendMessage(const std::string& method, const std::vector<XPCValue>& arguments, ReplyHandler reply,
                     ErrorHandler errorHandler);

    // Private state; defined in the .cpp only.
    struct Impl;

private:
    std::shared_ptr<Impl> impl;
};
