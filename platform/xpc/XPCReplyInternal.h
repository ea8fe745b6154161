#pragma once

#include "platform/xpc/XPCReply.h"

#include <memory>
#include <string>

// `invocation` is the GDBusMethodInvocation of the call; the state takes over its reference,
// which the answer consumes.
std::shared_ptr<XPCReply::State> makeXPCReplyState(void* invocation, std::string replyTypes);
