#pragma once

#include "platform/xpc/XPCTypes.h"

#include <memory>
#include <vector>

// The reply block of one incoming call. Answers exactly once: the first call sends, later calls
// do nothing, and a reply dropped without an answer sends a connection error to the client, so a
// caller never waits on a lost reply. Any thread may answer.
class XPCReply
{
public:
    struct State;

    explicit XPCReply(std::shared_ptr<State> state);
    XPCReply(XPCReply&&) noexcept;
    XPCReply& operator=(XPCReply&&) noexcept;
    XPCReply(const XPCReply&) = delete;
    XPCReply& operator=(const XPCReply&) = delete;
    ~XPCReply();

    // Values as the method's reply letters say; values that do not match send an error instead.
    void operator()(const std::vector<XPCValue>& values);

private:
    std::shared_ptr<State> state;
};
