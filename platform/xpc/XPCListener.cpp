#include "platform/xpc/XPCListener.h"

#include "platform/security/ProcessIdentity.h"
#include "platform/xpc/XPCCodeRequirement.h"
#include "platform/xpc/XPCReplyInternal.h"
#include "platform/xpc/XPCWireInternal.h"

#include <gio/gio.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

// Calls served at once; beyond it a client is told to retry, so a flood cannot exhaust threads.
static constexpr int kMaxWorkers = 32;
// Calls of one user served at once: a user whose calls hang (an authentication agent that never
// answers) holds only some of the workers, and everyone else is still served.
static constexpr int kMaxWorkersPerUser = 8;

struct XPCListener::Impl
{
    XPCListener* owner = nullptr;
    std::string serviceName;
    XPCListenerDelegate* delegate = nullptr;
    XPCInterface exportedInterface;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* nodeInfo = nullptr;
    guint registration = 0;
    guint ownerWatch = 0;
    GMainLoop* loop = nullptr;
    std::atomic<int> workers{0};

    std::mutex cacheMutex;
    // Decision per client connection (bus unique names are never reused on a bus).
    std::map<std::string, std::optional<XPCCaller>> accepted;
    // Calls being served per user, under cacheMutex.
    std::map<uid_t, int> callsOfUser;
};

namespace {

// Counts a call against its user's share of the workers; `admitted` is false when the share is
// used up.
class UserShare
{
public:
    UserShare(XPCListener::Impl& impl, uid_t uid) : impl(impl), uid(uid)
    {
        std::lock_guard<std::mutex> guard(impl.cacheMutex);
        admitted = ++impl.callsOfUser[uid] <= kMaxWorkersPerUser;
    }
    UserShare(const UserShare&) = delete;
    UserShare& operator=(const UserShare&) = delete;
    ~UserShare()
    {
        std::lock_guard<std::mutex> guard(impl.cacheMutex);
        if (--impl.callsOfUser[uid] == 0)
            impl.callsOfUser.erase(uid);
    }

    bool admitted = false;

private:
    XPCListener::Impl& impl;
    uid_t uid;
};

} // namespace

static std::string digestOfExecutable(pid_t pid)
{
    // /proc/<pid>/exe opens the very file the process runs, even when it was moved or replaced.
    return XPCCodeRequirement::digestOfFile("/proc/" + std::to_string(pid) + "/exe");
}

// The bus's own record of the peer: its process and user. False on any error.
static bool busCredentials(GDBusConnection* bus, const std::string& sender, pid_t& pid, uid_t& uid)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionCredentials", g_variant_new("(s)", sender.c_str()),
        G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariant* credentials = g_variant_get_child_value(reply, 0);
    guint32 processId = 0;
    guint32 userId = 0;
    const bool found = g_variant_lookup(credentials, "ProcessID", "u", &processId)
                       && g_variant_lookup(credentials, "UnixUserID", "u", &userId);
    g_variant_unref(credentials);
    g_variant_unref(reply);
    if (!found || processId == 0)
        return false;
    pid = static_cast<pid_t>(processId);
    uid = static_cast<uid_t>(userId);
    return true;
}

// Identifies the sender and asks the delegate, with the process pinned: the start time before
// and after the digest and the decision must agree, and the bus must still name the same
// process and user afterwards.
static std::optional<XPCCaller> resolveAndDecide(XPCListener& listener, XPCListener::Impl& impl,
                                                 const std::string& sender)
{
    XPCCaller caller;
    caller.busName = sender;
    if (!busCredentials(impl.bus, sender, caller.pid, caller.uid))
        return std::nullopt;
    if (!processStartTime(caller.pid, caller.startTime))
        return std::nullopt;
    caller.executablePath = processExecutablePath(caller.pid);
    caller.executableDigest = digestOfExecutable(caller.pid);
    if (caller.executablePath.empty() || caller.executableDigest.empty())
        return std::nullopt;
    if (impl.delegate == nullptr || !impl.delegate->shouldAcceptNewConnection(listener, caller))
        return std::nullopt;
    uint64_t startTimeAfter = 0;
    pid_t pidAfter = 0;
    uid_t uidAfter = 0;
    if (!processStartTime(caller.pid, startTimeAfter) || startTimeAfter != caller.startTime)
        return std::nullopt;
    if (!busCredentials(impl.bus, sender, pidAfter, uidAfter) || pidAfter != caller.pid
        || uidAfter != caller.uid)
        return std::nullopt;
    return caller;
}

static std::optional<XPCCaller> acceptedCaller(XPCListener& listener, XPCListener::Impl& impl,
                                               const std::string& sender)
{
    {
        std::lock_guard<std::mutex> guard(impl.cacheMutex);
        const auto found = impl.accepted.find(sender);
        if (found != impl.accepted.end())
            return found->second;
    }
    std::optional<XPCCaller> caller = resolveAndDecide(listener, impl, sender);
    std::lock_guard<std::mutex> guard(impl.cacheMutex);
    // A client that left meanwhile is not remembered (its watch already ran).
    GError* error = nullptr;
    GVariant* owner = g_dbus_connection_call_sync(
        impl.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", sender.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    gboolean present = FALSE;
    if (owner != nullptr) {
        g_variant_get(owner, "(b)", &present);
        g_variant_unref(owner);
    }
    g_clear_error(&error);
    if (present)
        impl.accepted.emplace(sender, caller);
    return caller;
}

static void serveCall(XPCListener::Impl& impl, GDBusMethodInvocation* invocation)
{
    const std::string sender = g_dbus_method_invocation_get_sender(invocation);
    const std::string interfaceName = g_dbus_method_invocation_get_interface_name(invocation);
    const std::string method = g_dbus_method_invocation_get_method_name(invocation);
    std::optional<XPCCaller> caller = acceptedCaller(*impl.owner, impl, sender);
    if (!caller) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                   "Connection refused");
        return;
    }
    if (interfaceName == kXPCControlInterface) {
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    const UserShare share(impl, caller->uid);
    if (!share.admitted) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.LimitsExceeded",
                                                   "Too many calls of this user at once");
        return;
    }
    const XPCInterface::Method* description = impl.exportedInterface.find(method);
    if (description == nullptr) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "No such method");
        return;
    }
    GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
    const auto* data = static_cast<const uint8_t*>(g_variant_get_data(parameters));
    const std::vector<uint8_t> serialised(data, data + g_variant_get_size(parameters));
    std::vector<XPCValue> arguments;
    if (!xpcDecode(serialised, description->argumentTypes, arguments)) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                   "Arguments do not match the method");
        return;
    }
    GDBusMessage* message = g_dbus_method_invocation_get_message(invocation);
    caller->interactive = (g_dbus_message_get_flags(message)
                           & G_DBUS_MESSAGE_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION) != 0;
    XPCReply reply(makeXPCReplyState(invocation, description->replyTypes));
    impl.delegate->handleCall(*caller, method, arguments, std::move(reply));
}

// Runs on the loop's thread; every call is served on a worker of its own, so that a long
// command never stops the bus traffic of the others.
static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant*, GDBusMethodInvocation* invocation, gpointer userData)
{
    auto* impl = static_cast<XPCListener::Impl*>(userData);
    if (impl->workers.fetch_add(1) >= kMaxWorkers) {
        impl->workers.fetch_sub(1);
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.LimitsExceeded",
                                                   "Too many calls at once");
        return;
    }
    // The call's own reference goes to the worker; answering consumes it. No exception may
    // leave this callback from C.
    try {
        std::thread([impl, invocation] {
            serveCall(*impl, invocation);
            impl->workers.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        impl->workers.fetch_sub(1);
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.LimitsExceeded",
                                                   "No thread for the call");
    }
}

static void onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer userData)
{
    auto* impl = static_cast<XPCListener::Impl*>(userData);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (newOwner[0] != '\0')
        return;
    std::lock_guard<std::mutex> guard(impl->cacheMutex);
    impl->accepted.erase(name);
}

static const GDBusInterfaceVTable vtable = {onMethodCall, nullptr, nullptr, {nullptr}};

XPCListener::XPCListener(std::string machServiceName) : impl(std::make_unique<Impl>())
{
    impl->owner = this;
    impl->serviceName = std::move(machServiceName);
    impl->loop = g_main_loop_new(nullptr, FALSE);
}

XPCListener::~XPCListener()
{
    if (impl->bus != nullptr) {
        if (impl->registration != 0)
            g_dbus_connection_unregister_object(impl->bus, impl->registration);
        if (impl->ownerWatch != 0)
            g_dbus_connection_signal_unsubscribe(impl->bus, impl->ownerWatch);
        g_object_unref(impl->bus);
    }
    if (impl->nodeInfo != nullptr)
        g_dbus_node_info_unref(impl->nodeInfo);
    g_main_loop_unref(impl->loop);
}

const std::string& XPCListener::serviceName() const
{
    return impl->serviceName;
}

void XPCListener::setDelegate(XPCListenerDelegate* delegate)
{
    impl->delegate = delegate;
}

void XPCListener::setExportedInterface(const XPCInterface& exportedInterface)
{
    impl->exportedInterface = exportedInterface;
}

static bool registerInterfaces(XPCListener::Impl& impl, GError** error)
{
    const std::string xml = impl.exportedInterface.introspectionXML(impl.serviceName);
    impl.nodeInfo = g_dbus_node_info_new_for_xml(xml.c_str(), error);
    if (impl.nodeInfo == nullptr)
        return false;
    const std::string path = XPCInterface::objectPath(impl.serviceName);
    for (GDBusInterfaceInfo** info = impl.nodeInfo->interfaces; *info != nullptr; ++info) {
        const guint id = g_dbus_connection_register_object(impl.bus, path.c_str(), *info, &vtable,
                                                           &impl, nullptr, error);
        if (id == 0)
            return false;
        if (impl.registration == 0)
            impl.registration = id;
    }
    return true;
}

bool XPCListener::resume()
{
    GError* error = nullptr;
    impl->bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (impl->bus == nullptr || !registerInterfaces(*impl, &error)) {
        std::fprintf(stderr, "XPCListener::resume(): %s\n", error != nullptr ? error->message : "no bus");
        g_clear_error(&error);
        return false;
    }
    impl->ownerWatch = g_dbus_connection_signal_subscribe(
        impl->bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onNameOwnerChanged, impl.get(),
        nullptr);
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: a second instance gives up instead of waiting.
    GVariant* reply = g_dbus_connection_call_sync(
        impl->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", impl->serviceName.c_str(), 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply == nullptr) {
        std::fprintf(stderr, "XPCListener::resume(): %s\n", error->message);
        g_clear_error(&error);
        return false;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    // 1 primary owner, 4 already the owner.
    if (result != 1 && result != 4) {
        std::fprintf(stderr, "XPCListener::resume(): the name %s is taken\n", impl->serviceName.c_str());
        return false;
    }
    return true;
}

void XPCListener::run()
{
    g_main_loop_run(impl->loop);
}

void XPCListener::stop()
{
    g_main_loop_quit(impl->loop);
}
