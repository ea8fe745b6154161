#include "platform/xpc/XPCListener.h"

#include "platform/security/ProcessIdentity.h"
#include "platform/xpc/XPCExecutableDigests.h"
#include "platform/xpc/XPCReplyInternal.h"
#include "platform/xpc/XPCWireInternal.h"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

// Workers that may do work at once for users that already have one; a user's first call and
// root's calls get one beyond that, so no user can take the last ones from the others.
static constexpr int kMaxWorkers = 32;
// Calls of one user in flight at once, waiting for polkit or for the command lock included:
// beyond it a call is refused at once, so a flood cannot exhaust threads or memory.
static constexpr int kMaxCallsPerUser = 8;

namespace {

const char* const kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
const char* const kLimitsExceeded = "org.freedesktop.DBus.Error.LimitsExceeded";

// One client connection (a bus unique name, never reused on a bus).
struct Peer
{
    // resolving: its credentials are asked of the bus; known: they came, nobody decides yet;
    // deciding: a worker checks the client; then accepted or refused.
    enum class State
    {
        resolving,
        known,
        deciding,
        accepted,
        refused
    };
    State state = State::resolving;
    pid_t pid = 0;
    uid_t uid = 0;
    XPCCaller caller;
    // Calls that came before the decision; they hold no worker.
    std::vector<GDBusMethodInvocation*> queued;
};

struct UserCalls
{
    int inFlight = 0;
    int working = 0;
};

} // namespace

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
    XPCExecutableDigests digests;

    // Guards everything below.
    std::mutex mutex;
    // Signalled whenever a worker is given back.
    std::condition_variable workerFreed;
    std::map<std::string, Peer> peers;
    // Users with calls in flight.
    std::map<uid_t, UserCalls> users;
    int workers = 0;
};

struct XPCCallSlot
{
    XPCListener::Impl* impl;
    uid_t uid;
    // Under impl->mutex: the call no longer counts (it ended, or was answered early).
    bool released = false;
};

// The call the current thread serves, for WaitWithoutWorker.
static thread_local XPCCallSlot* currentSlot = nullptr;

static void refuse(GDBusMethodInvocation* invocation, const char* error, const char* text)
{
    g_dbus_method_invocation_return_dbus_error(invocation, error, text);
}

// Under impl.mutex.
static bool mayWorkLocked(XPCListener::Impl& impl, uid_t uid)
{
    const auto found = impl.users.find(uid);
    const bool working = found != impl.users.end() && found->second.working > 0;
    return uid == 0 || !working || impl.workers < kMaxWorkers;
}

// Under impl.mutex. Counts a new call of `uid` and gives it a worker; null, with the error's
// text in `refusal`, when the user's share or the workers are used up.
static XPCCallSlot* takeSlotLocked(XPCListener::Impl& impl, uid_t uid, const char*& refusal)
{
    // A user that is refused here has calls in flight, so its entry stays in use.
    UserCalls& user = impl.users[uid];
    if (user.inFlight >= kMaxCallsPerUser) {
        refusal = "Too many calls of this user at once";
        return nullptr;
    }
    if (!mayWorkLocked(impl, uid)) {
        refusal = "Too many calls at once";
        return nullptr;
    }
    ++user.inFlight;
    ++user.working;
    ++impl.workers;
    return new XPCCallSlot{&impl, uid, false};
}

// Under impl.mutex: the call ended; a second release does nothing. The slot stays allocated
// for its thread.
static void releaseSlotLocked(XPCCallSlot* slot)
{
    if (slot->released)
        return;
    slot->released = true;
    XPCListener::Impl& impl = *slot->impl;
    UserCalls& user = impl.users[slot->uid];
    --user.working;
    --impl.workers;
    if (--user.inFlight == 0)
        impl.users.erase(slot->uid);
    impl.workerFreed.notify_all();
}

XPCListener::WaitWithoutWorker::WaitWithoutWorker() : slot(currentSlot)
{
    if (slot == nullptr)
        return;
    std::lock_guard<std::mutex> guard(slot->impl->mutex);
    --slot->impl->users[slot->uid].working;
    --slot->impl->workers;
    slot->impl->workerFreed.notify_all();
}

XPCListener::WaitWithoutWorker::~WaitWithoutWorker()
{
    if (slot == nullptr)
        return;
    XPCListener::Impl& impl = *slot->impl;
    std::unique_lock<std::mutex> lock(impl.mutex);
    impl.workerFreed.wait(lock, [&] { return mayWorkLocked(impl, slot->uid); });
    ++impl.users[slot->uid].working;
    ++impl.workers;
}

// The bus's own record of the peer: its process and user. False on any error.
static bool credentialsFrom(GVariant* reply, pid_t& pid, uid_t& uid)
{
    GVariant* credentials = g_variant_get_child_value(reply, 0);
    guint32 processId = 0;
    guint32 userId = 0;
    const bool found = g_variant_lookup(credentials, "ProcessID", "u", &processId)
                       && g_variant_lookup(credentials, "UnixUserID", "u", &userId);
    g_variant_unref(credentials);
    if (!found || processId == 0)
        return false;
    pid = static_cast<pid_t>(processId);
    uid = static_cast<uid_t>(userId);
    return true;
}

static GVariant* credentialsRequest(const std::string& sender)
{
    return g_variant_new("(s)", sender.c_str());
}

static bool busCredentials(GDBusConnection* bus, const std::string& sender, pid_t& pid, uid_t& uid)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionCredentials",
        credentialsRequest(sender), G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    const bool found = credentialsFrom(reply, pid, uid);
    g_variant_unref(reply);
    return found;
}

// The digest of the very file the process runs (/proc/<pid>/exe opens it even when it was moved
// or replaced); empty when it can't be opened or read.
static std::string digestOfExecutable(XPCListener::Impl& impl, pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/exe";
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string digest = impl.digests.digestOf(fd);
    close(fd);
    return digest;
}

// Checks the client and asks the delegate, with the process pinned: the start time before
// and after the digest and the decision must agree, and the bus must still name the same
// process and user afterwards.
static std::optional<XPCCaller> resolveAndDecide(XPCListener::Impl& impl, const std::string& sender, pid_t pid,
                                                 uid_t uid)
{
    XPCCaller caller;
    caller.busName = sender;
    caller.pid = pid;
    caller.uid = uid;
    if (!processStartTime(caller.pid, caller.startTime))
        return std::nullopt;
    caller.executablePath = processExecutablePath(caller.pid);
    caller.executableDigest = digestOfExecutable(impl, caller.pid);
    if (caller.executablePath.empty() || caller.executableDigest.empty())
        return std::nullopt;
    if (impl.delegate == nullptr || !impl.delegate->shouldAcceptNewConnection(*impl.owner, caller))
        return std::nullopt;
    uint64_t startTimeAfter = 0;
    pid_t pidAfter = 0;
    uid_t uidAfter = 0;
    if (!processStartTime(caller.pid, startTimeAfter) || startTimeAfter != caller.startTime)
        return std::nullopt;
    if (!busCredentials(impl.bus, sender, pidAfter, uidAfter) || pidAfter != caller.pid || uidAfter != caller.uid)
        return std::nullopt;
    return caller;
}

static bool isControlCall(GDBusMethodInvocation* invocation)
{
    return g_strcmp0(g_dbus_method_invocation_get_interface_name(invocation), kXPCControlInterface) == 0;
}

// Decodes the arguments and hands the call of an accepted client to the delegate.
static void serveCall(XPCListener::Impl& impl, GDBusMethodInvocation* invocation, XPCCaller caller)
{
    const std::string method = g_dbus_method_invocation_get_method_name(invocation);
    const XPCInterface::Method* description = impl.exportedInterface.find(method);
    if (description == nullptr) {
        refuse(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "No such method");
        return;
    }
    GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
    const auto* data = static_cast<const uint8_t*>(g_variant_get_data(parameters));
    const std::vector<uint8_t> serialised(data, data + g_variant_get_size(parameters));
    std::vector<XPCValue> arguments;
    if (!xpcDecode(serialised, description->argumentTypes, arguments)) {
        refuse(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "Arguments do not match the method");
        return;
    }
    GDBusMessage* message = g_dbus_method_invocation_get_message(invocation);
    caller.interactive =
        (g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION) != 0;
    XPCReply reply(makeXPCReplyState(invocation, description->replyTypes));
    impl.delegate->handleCall(caller, method, arguments, std::move(reply));
}

static void decide(XPCListener::Impl& impl, const std::string& sender, XPCCallSlot* slot,
                   GDBusMethodInvocation* invocation);

// Under impl.mutex. Runs `work` on a thread of its own that holds `slot` until it ends; false
// when no thread can be started (the slot is then given back).
template <typename Work>
static bool startWorkerLocked(XPCCallSlot* slot, Work work)
{
    // No exception may leave a callback from C.
    try {
        std::thread([slot, work] {
            currentSlot = slot;
            work();
            currentSlot = nullptr;
            {
                std::lock_guard<std::mutex> guard(slot->impl->mutex);
                releaseSlotLocked(slot);
            }
            delete slot;
        }).detach();
        return true;
    } catch (const std::system_error&) {
        releaseSlotLocked(slot);
        delete slot;
        return false;
    }
}

// Under impl.mutex: a call of an accepted client. The connection check needs no worker; any
// other call gets one when its user's share allows.
static void dispatchAcceptedLocked(XPCListener::Impl& impl, Peer& peer, GDBusMethodInvocation* invocation)
{
    if (isControlCall(invocation)) {
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    const char* refusal = nullptr;
    XPCCallSlot* slot = takeSlotLocked(impl, peer.uid, refusal);
    if (slot == nullptr) {
        refuse(invocation, kLimitsExceeded, refusal);
        return;
    }
    XPCListener::Impl* state = &impl;
    const XPCCaller caller = peer.caller;
    if (!startWorkerLocked(slot, [state, invocation, caller] { serveCall(*state, invocation, caller); }))
        refuse(invocation, kLimitsExceeded, "No thread for the call");
}

// Under impl.mutex: the peer's credentials are known and nobody decides yet. The first queued
// call carries the decision on a worker of its user's share; when the share is used up, every
// queued call is refused and the next call tries again.
static void startDecisionLocked(XPCListener::Impl& impl, const std::string& sender, Peer& peer)
{
    if (peer.queued.empty())
        return;
    const char* refusal = nullptr;
    XPCCallSlot* slot = takeSlotLocked(impl, peer.uid, refusal);
    if (slot == nullptr) {
        for (GDBusMethodInvocation* queued : peer.queued)
            refuse(queued, kLimitsExceeded, refusal);
        peer.queued.clear();
        return;
    }
    GDBusMethodInvocation* first = peer.queued.front();
    peer.queued.erase(peer.queued.begin());
    peer.state = Peer::State::deciding;
    XPCListener::Impl* state = &impl;
    if (!startWorkerLocked(slot, [state, sender, slot, first] { decide(*state, sender, slot, first); })) {
        peer.state = Peer::State::known;
        refuse(first, kLimitsExceeded, "No thread for the call");
        for (GDBusMethodInvocation* queued : peer.queued)
            refuse(queued, kLimitsExceeded, "No thread for the call");
        peer.queued.clear();
    }
}

// On the decision's worker: checks the client, then serves the first call and the calls that
// waited. A first call that only checks the connection gives its worker back before the others
// are counted. A peer that left meanwhile was forgotten, and its waiting calls refused, already.
static void decide(XPCListener::Impl& impl, const std::string& sender, XPCCallSlot* slot,
                   GDBusMethodInvocation* invocation)
{
    pid_t pid = 0;
    uid_t uid = 0;
    bool present = false;
    {
        std::lock_guard<std::mutex> guard(impl.mutex);
        const auto found = impl.peers.find(sender);
        present = found != impl.peers.end();
        if (present) {
            pid = found->second.pid;
            uid = found->second.uid;
        }
    }
    const std::optional<XPCCaller> caller = present ? resolveAndDecide(impl, sender, pid, uid) : std::nullopt;
    const bool onlyConnects = isControlCall(invocation);
    {
        std::lock_guard<std::mutex> guard(impl.mutex);
        if (!caller)
            refuse(invocation, kAccessDenied, "Connection refused");
        else if (onlyConnects)
            g_dbus_method_invocation_return_value(invocation, nullptr);
        if (!caller || onlyConnects)
            releaseSlotLocked(slot);
        const auto found = impl.peers.find(sender);
        if (found != impl.peers.end()) {
            Peer& peer = found->second;
            peer.state = caller ? Peer::State::accepted : Peer::State::refused;
            if (caller)
                peer.caller = *caller;
            std::vector<GDBusMethodInvocation*> queued;
            queued.swap(peer.queued);
            for (GDBusMethodInvocation* waiting : queued) {
                if (caller)
                    dispatchAcceptedLocked(impl, peer, waiting);
                else
                    refuse(waiting, kAccessDenied, "Connection refused");
            }
        }
    }
    if (caller && !onlyConnects)
        serveCall(impl, invocation, *caller);
}

struct CredentialsLookup
{
    XPCListener::Impl* impl;
    std::string sender;
};

// On the loop's thread: the bus answered with the peer's credentials.
static void onCredentials(GObject* source, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<CredentialsLookup> lookup(static_cast<CredentialsLookup*>(data));
    XPCListener::Impl& impl = *lookup->impl;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    g_clear_error(&error);
    pid_t pid = 0;
    uid_t uid = 0;
    const bool found = reply != nullptr && credentialsFrom(reply, pid, uid);
    if (reply != nullptr)
        g_variant_unref(reply);
    std::lock_guard<std::mutex> guard(impl.mutex);
    const auto peer = impl.peers.find(lookup->sender);
    if (peer == impl.peers.end())
        return;
    if (!found) {
        // Any error means refused; a peer that left is forgotten.
        for (GDBusMethodInvocation* queued : peer->second.queued)
            refuse(queued, kAccessDenied, "Connection refused");
        impl.peers.erase(peer);
        return;
    }
    peer->second.pid = pid;
    peer->second.uid = uid;
    peer->second.state = Peer::State::known;
    startDecisionLocked(impl, lookup->sender, peer->second);
}

// Calls that wait for their connection's decision, per connection; they cost memory only.
static constexpr size_t kMaxQueuedCalls = 2 * kMaxCallsPerUser;

// Runs on the loop's thread. Nothing is done for a call before its user is known from the bus
// (asked without blocking the loop) and its user's share allows it; each admitted call is served
// on a worker of its own, so that a long command never stops the bus traffic of the others.
static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant*,
                         GDBusMethodInvocation* invocation, gpointer userData)
{
    auto* impl = static_cast<XPCListener::Impl*>(userData);
    if (sender == nullptr) {
        refuse(invocation, kAccessDenied, "Connection refused");
        return;
    }
    const std::string name = sender;
    std::lock_guard<std::mutex> guard(impl->mutex);
    const bool known = impl->peers.count(name) != 0;
    Peer& peer = impl->peers[name];
    switch (peer.state) {
    case Peer::State::accepted: dispatchAcceptedLocked(*impl, peer, invocation); return;
    case Peer::State::refused: refuse(invocation, kAccessDenied, "Connection refused"); return;
    default: break;
    }
    if (peer.queued.size() >= kMaxQueuedCalls) {
        refuse(invocation, kLimitsExceeded, "Too many calls of this connection at once");
        return;
    }
    peer.queued.push_back(invocation);
    if (peer.state == Peer::State::known)
        startDecisionLocked(*impl, name, peer);
    if (known)
        return;
    g_dbus_connection_call(impl->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionCredentials", credentialsRequest(name), G_VARIANT_TYPE("(a{sv})"),
                           G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, onCredentials, new CredentialsLookup{impl, name});
}

static void onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer userData)
{
    auto* impl = static_cast<XPCListener::Impl*>(userData);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (newOwner[0] != '\0')
        return;
    std::lock_guard<std::mutex> guard(impl->mutex);
    const auto peer = impl->peers.find(name);
    if (peer == impl->peers.end())
        return;
    for (GDBusMethodInvocation* queued : peer->second.queued)
        refuse(queued, kAccessDenied, "Connection refused");
    impl->peers.erase(peer);
}

// No property handlers, as the introspection XML declares methods only.
static const GDBusInterfaceVTable vtable = {onMethodCall, nullptr, nullptr, {nullptr}};

XPCListener::XPCListener(std::string machServiceName) : impl(std::make_unique<Impl>())
{
    impl->owner = this;
    impl->serviceName = std::move(machServiceName);
    // A null context means the default one, so resume() must be called on a thread whose default
    // context that is, or its callbacks would not reach this loop.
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
        const guint id =
            g_dbus_connection_register_object(impl.bus, path.c_str(), *info, &vtable, &impl, nullptr, error);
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
        impl->bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onNameOwnerChanged, impl.get(), nullptr);
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: a second instance gives up instead of waiting.
    GVariant* reply =
        g_dbus_connection_call_sync(impl->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", impl->serviceName.c_str(), 4u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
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

// Blocks until stop(). The loop must be running for method calls and name changes to be
// dispatched.
void XPCListener::run()
{
    g_main_loop_run(impl->loop);
}

// Has an effect only on a running loop. Workers already started go on after run() returns.
void XPCListener::stop()
{
    g_main_loop_quit(impl->loop);
}
