/*
 * Carries a client's calls over a private D-Bus connection that lives on one thread with its own
 * GLib main loop. Public methods post blocks to that thread, which connects lazily, sends calls
 * asynchronously and gets their results in onCallDone(). A refused handshake, a closed bus, a
 * vanished service and invalidate() all end in invalidateOnQueue(), which closes the bus and tells
 * the client once. The destructor invalidates, then waits until `pending` is zero before it frees
 * the state.
 */
#include "platform/xpc/XPCConnection.h"

#include "platform/xpc/XPCWireInternal.h"

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

// Shared between the client's threads and the queue. settingsMutex guards remoteInterface and
// invalidationHandler; `invalidated` is atomic because invalidate() and isInvalidated() touch it
// from outside the queue. `pending` counts calls whose onCallDone() has not finished, which keeps
// the loop, and so this object, alive for them.
struct XPCConnection::Impl
{
    std::string serviceName;
    bool systemBus = true;
    std::mutex settingsMutex;
    XPCInterface remoteInterface;
    std::function<void()> invalidationHandler;
    std::atomic<bool> invalidated{false};

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread queue;

    // Touched on the queue only.
    GDBusConnection* bus = nullptr;
    guint ownerWatch = 0;
    gulong closedHandler = 0;
    bool invalidationDone = false;
    bool stopping = false;
    int pending = 0;

    void post(std::function<void()> work);
    bool ensureBus();
    void invalidateOnQueue();
    void finishIfIdle();
};

namespace {

// A block on its way to the queue. GLib hands it over under a lock of its own, which the thread
// checker cannot see; the release and acquire on `published` state the hand-over in C++ terms,
// so what the poster wrote before posting is visible to the block wherever it runs or is freed.
struct PostedWork
{
    explicit PostedWork(std::function<void()> work) : work(std::move(work)) {}

    std::function<void()> work;
    std::atomic<bool> published{false};
};

} // namespace

static gboolean runPosted(gpointer data)
{
    auto* posted = static_cast<PostedWork*>(data);
    posted->published.load(std::memory_order_acquire);
    posted->work();
    // One run per block: returning G_SOURCE_REMOVE makes GLib destroy the source, which then calls
    // deletePosted().
    return G_SOURCE_REMOVE;
}

// The source's destroy notification, so a block is freed whether it ran or was dropped with the
// context.
static void deletePosted(gpointer data)
{
    auto* posted = static_cast<PostedWork*>(data);
    posted->published.load(std::memory_order_acquire);
    delete posted;
}

void XPCConnection::Impl::post(std::function<void()> work)
{
    auto* posted = new PostedWork(std::move(work));
    posted->published.store(true, std::memory_order_release);
    // Called from the queue itself, for instance by a handler that sends another message, this
    // runs the block at once, inside the current one. From other threads blocks are queued and run
    // in the order they were posted.
    g_main_context_invoke_full(context, G_PRIORITY_DEFAULT, runPosted, posted, deletePosted);
}

static XPCError connectionError(int64_t code, const std::string& text)
{
    XPCError error;
    error.domain = NSCocoaErrorDomain;
    error.code = code;
    error.userInfo[NSLocalizedDescriptionKey] = text;
    return error;
}

static void onClosed(GDBusConnection*, gboolean, GError*, gpointer data)
{
    static_cast<XPCConnection::Impl*>(data)->invalidateOnQueue();
}

// The service's name lost its owner: the service ended, and with it this connection.
static void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data)
{
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    // "&s" borrows the strings from `parameters`, so they are valid only during this callback.
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    // A change from ":1.7" to "" is the service's end. One from "" to ":1.7" is its start, which
    // bus activation causes, and must not invalidate anything.
    if (oldOwner[0] != '\0' && newOwner[0] == '\0')
        static_cast<XPCConnection::Impl*>(data)->invalidateOnQueue();
}

// Queue only. A closed bus stays non-null until the destructor and still gives true here, so
// sendMessage() tests `invalidated` first.
bool XPCConnection::Impl::ensureBus()
{
    if (bus != nullptr)
        return true;
    if (invalidated)
        return false;
    GError* error = nullptr;
    gchar* address =
        g_dbus_address_get_for_bus_sync(systemBus ? G_BUS_TYPE_SYSTEM : G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
        // A connection of its own rather than the process-wide one from g_bus_get_sync(), because
        // invalidateOnQueue() closes it and must not cut off other users of the bus.
        bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                              | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    g_clear_error(&error);
    if (bus == nullptr)
        return false;
    closedHandler = g_signal_connect(bus, "closed", G_CALLBACK(onClosed), this);
    // The service name as the first-argument filter lets only owner changes of this service
    // through.
    ownerWatch = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                    "NameOwnerChanged", "/org/freedesktop/DBus", serviceName.c_str(),
                                                    G_DBUS_SIGNAL_FLAGS_NONE, onOwnerChanged, this, nullptr);
    return true;
}

void XPCConnection::Impl::invalidateOnQueue()
{
    // Separate from invalidationDone: invalidate() sets `invalidated` before its block gets here,
    // so that flag can't tell whether the clean-up has run.
    invalidated = true;
    if (invalidationDone)
        return;
    invalidationDone = true;
    if (bus != nullptr) {
        if (ownerWatch != 0)
            g_dbus_connection_signal_unsubscribe(bus, ownerWatch);
        ownerWatch = 0;
        if (closedHandler != 0)
            g_signal_handler_disconnect(bus, closedHandler);
        closedHandler = 0;
        // Pending calls end with an error once the connection is closed.
        g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
    }
    std::function<void()> handler;
    {
        // The handler is copied and called without the lock, so it may call
        // setInvalidationHandler() or setRemoteObjectInterface() without a deadlock.
        std::lock_guard<std::mutex> guard(settingsMutex);
        handler = invalidationHandler;
    }
    if (handler)
        handler();
    finishIfIdle();
}

// Ends the loop only when the destructor has asked for it and no call is outstanding. It is tried
// after each event that could make both true: the stop request, an invalidation and the end of a
// call.
void XPCConnection::Impl::finishIfIdle()
{
    if (stopping && pending == 0)
        g_main_loop_quit(loop);
}

XPCConnection::XPCConnection(std::string machServiceName, uint64_t options) : impl(std::make_shared<Impl>())
{
    impl->serviceName = std::move(machServiceName);
    impl->systemBus = (options & NSXPCConnectionPrivileged) != 0;
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    Impl* state = impl.get();
    impl->queue = std::thread([state] {
        // GDBus delivers signals and call results to the thread-default context in force when the
        // subscription or call is made; without this they would miss this loop.
        g_main_context_push_thread_default(state->context);
        g_main_loop_run(state->loop);
        g_main_context_pop_thread_default(state->context);
    });
}

XPCConnection::~XPCConnection()
{
    // Closing the connection first makes outstanding calls end with errors, so `pending` reaches
    // zero although the calls have no time-out.
    invalidate();
    Impl* state = impl.get();
    // The stop request is posted, not made here: a quit before g_main_loop_run() had started would
    // be lost and join() would wait for ever.
    impl->post([state] {
        state->stopping = true;
        state->finishIfIdle();
    });
    // The connection must not be destroyed from one of its own handlers, as a thread can't join
    // itself. After the join nothing else touches the queue's fields, so the rest needs no lock.
    impl->queue.join();
    if (impl->bus != nullptr)
        g_object_unref(impl->bus);
    g_main_loop_unref(impl->loop);
    // Sources posted after the loop ended are dropped with the context.
    g_main_context_unref(impl->context);
}

void XPCConnection::setRemoteObjectInterface(const XPCInterface& remoteInterface)
{
    std::lock_guard<std::mutex> guard(impl->settingsMutex);
    impl->remoteInterface = remoteInterface;
}

void XPCConnection::setInvalidationHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(impl->settingsMutex);
    impl->invalidationHandler = std::move(handler);
}

bool XPCConnection::isInvalidated() const
{
    return impl->invalidated;
}

void XPCConnection::invalidate()
{
    impl->invalidated = true;
    Impl* state = impl.get();
    impl->post([state] { state->invalidateOnQueue(); });
}

// One call in flight, allocated by the sender and deleted by onCallDone(). The plain `impl`
// pointer stays valid because the destructor waits for pending calls. A handshake has no handlers;
// its failure shows only as an invalidation.
struct CallContext
{
    XPCConnection::Impl* impl;
    std::string replyTypes;
    XPCConnection::ReplyHandler reply;
    XPCConnection::ErrorHandler errorHandler;
    bool handshake = false;
};

static void onCallDone(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<CallContext*>(data);
    GError* error = nullptr;
    GVariant* body = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (call->handshake) {
        if (body == nullptr)
            call->impl->invalidateOnQueue();
    } else if (body == nullptr) {
        // Null when the error did not come from the peer, for instance after a local close;
        // g_strcmp0() accepts that.
        gchar* remote = g_dbus_error_get_remote_error(error);
        const bool refused = g_strcmp0(remote, "org.freedesktop.DBus.Error.AccessDenied") == 0;
        g_free(remote);
        // A refused client's connection is invalid: it learns that before the call's error.
        if (refused)
            call->impl->invalidateOnQueue();
        // An error on a connection already invalidated, such as a call cut off by invalidate(), is
        // reported as invalid; other failures count as interrupted.
        call->errorHandler(connectionError(
            refused || call->impl->invalidated ? NSXPCConnectionInvalid : NSXPCConnectionInterrupted, error->message));
    } else {
        const auto* data = static_cast<const uint8_t*>(g_variant_get_data(body));
        const std::vector<uint8_t> serialised(data, data + g_variant_get_size(body));
        std::vector<XPCValue> values;
        if (xpcDecode(serialised, call->replyTypes, values))
            call->reply(values);
        else
            call->errorHandler(connectionError(NSXPCConnectionInterrupted, "Malformed reply"));
    }
    if (body != nullptr)
        g_variant_unref(body);
    g_clear_error(&error);
    XPCConnection::Impl* impl = call->impl;
    delete call;
    // Lowered only after the handlers have run, so an invalidation from within this callback still
    // sees the call as pending. `impl` was saved because `call` is gone by now.
    --impl->pending;
    impl->finishIfIdle();
}

// Takes settingsMutex, which is not recursive, so it must not be called with that lock held.
static std::string interfaceNameOf(XPCConnection::Impl& impl)
{
    std::lock_guard<std::mutex> guard(impl.settingsMutex);
    return impl.remoteInterface.busInterfaceName(impl.serviceName);
}

void XPCConnection::resume()
{
    Impl* state = impl.get();
    impl->post([state] {
        if (!state->ensureBus()) {
            state->invalidateOnQueue();
            return;
        }
        // The handshake only asks whether the service accepts this client. sendMessage() does not
        // wait for the answer, so calls may already be under way when a refusal arrives.
        auto* call = new CallContext{state, "", nullptr, nullptr, true};
        ++state->pending;
        const std::string path = XPCInterface::objectPath(state->serviceName);
        g_dbus_connection_call(state->bus, state->serviceName.c_str(), path.c_str(), kXPCControlInterface,
                               kXPCControlConnect, nullptr, nullptr, G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION,
                               G_MAXINT, nullptr, onCallDone, call);
    });
}

void XPCConnection::sendMessage(const std::string& method, const std::vector<XPCValue>& arguments, ReplyHandler reply,
                                ErrorHandler errorHandler)
{
    Impl* state = impl.get();
    impl->post([state, method, arguments, reply = std::move(reply), errorHandler = std::move(errorHandler)] {
        // Copied out under the lock, because setRemoteObjectInterface() may replace the interface,
        // and with it the method `found` points to, at any moment.
        XPCInterface::Method description;
        {
            std::lock_guard<std::mutex> guard(state->settingsMutex);
            const XPCInterface::Method* found = state->remoteInterface.find(method);
            if (found != nullptr)
                description = *found;
        }
        if (description.name.empty()) {
            errorHandler(connectionError(NSXPCConnectionInvalid, "No such method: " + method));
            return;
        }
        // Connects on demand, so a message sent without an earlier resume() still reaches the bus.
        if (state->invalidated || !state->ensureBus()) {
            errorHandler(connectionError(NSXPCConnectionInvalid, "The connection is invalid"));
            return;
        }
        std::vector<uint8_t> serialised;
        if (!xpcEncode(arguments, description.argumentTypes, serialised)) {
            errorHandler(connectionError(NSXPCConnectionInvalid, "Arguments do not match " + method));
            return;
        }
        const std::string signature = xpcTupleSignature(description.argumentTypes);
        GBytes* bytes = g_bytes_new(serialised.data(), serialised.size());
        // TRUE makes GLib skip its check of the bytes, so xpcEncode() and xpcTupleSignature() have
        // to agree on the layout for the same type letters. The variant keeps its own reference to
        // `bytes`.
        GVariant* body = g_variant_new_from_bytes(G_VARIANT_TYPE(signature.c_str()), bytes, TRUE);
        g_bytes_unref(bytes);
        auto* call = new CallContext{state, description.replyTypes, reply, errorHandler, false};
        ++state->pending;
        const std::string path = XPCInterface::objectPath(state->serviceName);
        const std::string interfaceName = interfaceNameOf(*state);
        // Takes over the floating `body`. G_MAXINT means no time-out: the call ends with a reply,
        // an error or the closing of the connection.
        g_dbus_connection_call(state->bus, state->serviceName.c_str(), path.c_str(), interfaceName.c_str(),
                               method.c_str(), body, nullptr, G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION,
                               G_MAXINT, nullptr, onCallDone, call);
    });
}
