#pragma once

#include "platform/xpc/XPCReply.h"

#include <memory>
#include <string>

// `invocation` is the GDBusMethodInvocation of the call; the state takes over one reference.
std::shared_ptr<XPCReply::State> makeXPCReplyState(void* invocation, std::string replyTypes);
