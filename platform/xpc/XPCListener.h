#pragma once

#include "platform/xpc/XPCInterface.h"
#include "platform/xpc/XPCReply.h"
#include "platform/xpc/XPCTypes.h"

#include <memory>
#include <string>
#include <vector>

class XPCListener;
// A call's place among its user's calls and the workers; defined in the .cpp only.
struct XPCCallSlot;

// What a listener asks of the service. Both calls come on worker threads, several at a time.
class XPCListenerDelegate
{
public:
    virtual ~XPCListenerDelegate() = default;

    // Once per client connection, before any of its calls is served; the client's process is
    // pinned meanwhile (its id is checked against its start time before and after), so a
    // reused process id cannot slip a different program through. False refuses the client.
    virtual bool shouldAcceptNewConnection(XPCListener& listener, const XPCCaller& caller) = 0;

    // A call of the exported interface from an accepted client; `arguments` match the method's
    // letters. Answer through `reply` exactly once.
    virtual void handleCall(const XPCCaller& caller, const std::string& method, const std::vector<XPCValue>& arguments,
                            XPCReply reply) = 0;
};

// The service side of the connection: owns the Mach service's name on the system bus and
// serves the exported interface there (GDBus). Only accepted clients reach the delegate; the
// caller is always identified from the bus, never from what it sends.
//
// Calls are counted by the caller's user as the bus reports it, before any work is done for
// them: a user has at most a few calls in flight, and the workers are shared by user, so that
// root and a user without a call in flight are always served at once, whatever other users
// send.
class XPCListener
{
public:
    // Held by the thread of a call while it waits for an answer that may take long and costs
    // nothing meanwhile (polkit asking the user): the call gives its worker back for the time,
    // still counting against its user's calls, and takes one again when the wait ends. Does
    // nothing on a thread that serves no call.
    class WaitWithoutWorker
    {
    public:
        WaitWithoutWorker();
        ~WaitWithoutWorker();
        WaitWithoutWorker(const WaitWithoutWorker&) = delete;
        WaitWithoutWorker& operator=(const WaitWithoutWorker&) = delete;

    private:
        XPCCallSlot* slot;
    };

    explicit XPCListener(std::string machServiceName);
    ~XPCListener();
    XPCListener(const XPCListener&) = delete;
    XPCListener& operator=(const XPCListener&) = delete;

    const std::string& serviceName() const;
    // Not owned; set before resume.
    void setDelegate(XPCListenerDelegate* delegate);
    void setExportedInterface(const XPCInterface& exportedInterface);

    // Connects to the system bus, exports the interface and takes the name; false (logged to
    // standard error) when the bus cannot be reached or the name cannot be owned.
    bool resume();
    // Serves calls on the calling thread until stop().
    void run();
    void stop();

    // Private state; defined in the .cpp only.
    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
