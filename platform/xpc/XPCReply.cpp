/*
 * Sends the answer of one bus call through GDBus. makeXPCReplyState puts the invocation and the
 * reply letters into a State, which an XPCReply then holds; operator() takes the invocation out,
 * encodes the values and returns them. Whoever takes the invocation has to answer it, since State
 * no longer will.
 */
#include "platform/xpc/XPCReply.h"

#include "platform/xpc/XPCReplyInternal.h"
#include "platform/xpc/XPCWireInternal.h"

#include <gio/gio.h>

#include <mutex>
#include <utility>

struct XPCReply::State
{
    std::mutex mutex;
    GDBusMethodInvocation* invocation = nullptr;
    std::string replyTypes;

    // Takes the invocation out under the lock, so that exactly one answer is sent.
    GDBusMethodInvocation* take()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return std::exchange(invocation, nullptr);
    }

    // Runs when the last owner lets go; an invocation still held here was not answered.
    ~State()
    {
        if (GDBusMethodInvocation* pending = take())
            g_dbus_method_invocation_return_dbus_error(pending, "org.freedesktop.DBus.Error.NoReply",
                                                       "The service gave no answer");
    }
};

std::shared_ptr<XPCReply::State> makeXPCReplyState(void* invocation, std::string replyTypes)
{
    auto state = std::make_shared<XPCReply::State>();
    state->invocation = static_cast<GDBusMethodInvocation*>(invocation);
    state->replyTypes = std::move(replyTypes);
    return state;
}

XPCReply::XPCReply(std::shared_ptr<State> replyState) : state(std::move(replyState)) {}
XPCReply::XPCReply(XPCReply&&) noexcept = default;
XPCReply& XPCReply::operator=(XPCReply&&) noexcept = default;
XPCReply::~XPCReply() = default;

void XPCReply::operator()(const std::vector<XPCValue>& values)
{
    // An XPCReply that was moved from holds no state.
    if (!state)
        return;
    // Taken before encoding, so values that fail to encode also use up the one answer.
    GDBusMethodInvocation* invocation = state->take();
    if (invocation == nullptr)
        return;
    std::vector<uint8_t> serialised;
    if (!xpcEncode(values, state->replyTypes, serialised)) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   "The service's reply could not be encoded");
        return;
    }
    const std::string signature = xpcTupleSignature(state->replyTypes);
    GBytes* bytes = g_bytes_new(serialised.data(), serialised.size());
    // TRUE spares GLib its check of the bytes, which xpcEncode has just built for the same
    // letters; the return call consumes the floating reference.
    GVariant* body = g_variant_new_from_bytes(G_VARIANT_TYPE(signature.c_str()), bytes, TRUE);
    g_bytes_unref(bytes);
    g_dbus_method_invocation_return_value(invocation, body);
}
