// A client of the helper for the integration tests; one command per run, results on standard
// output, one line each:
//   version
//   install <package> <root> <size> <offset> <user> <home> [auth]
//   exchange <package> <app name> <old name> <app folder> <user> [auth]
//   repair <data cache> <saved state> <app folder> <old name> <user> [auth]
//   install-unanswered <count> <package> <root> <size> <offset> <user> <home>
//                              registers a polkit authentication agent for this process that
//                              never answers ("agent asked" per request, "agent cancelled" per
//                              cancellation), then sends <count> installs at once
//   flood <count>              keeps <count> connections open, each with a version request in
//                              flight, and replaces each one that was answered or refused by a
//                              new connection until it is killed; prints "flooding" once the
//                              first <count> requests are sent
//   external-form              prints this process's external form in hex, then waits for stdin
//   setup-rights               creates the missing rights
//   bless                      installs the helper from this program's bundle
// [auth] is "own" (default), "hex:<bytes>" or "size:<n>" (n zero bytes).
#include "helper/InstallationHelperProtocol.h"
#include "helper/InstallationHelperShared.h"
#include "base/KQCrypto.h"
#include "platform/security/Authorization.h"
#include "platform/servicemanagement/ServiceManagement.h"
#include "platform/security/ProcessIdentity.h"
#include "platform/xpc/XPCConnection.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

static std::mutex outputMutex;

static void printLine(const std::string& line)
{
    std::lock_guard<std::mutex> guard(outputMutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

static const char* const kAgentPath = "/com/orvanta/TestAgent";
static const char* const kAgentXML =
    "<node><interface name='org.freedesktop.PolicyKit1.AuthenticationAgent'>"
    "<method name='BeginAuthentication'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='a{ss}' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a(sa{sv})' direction='in'/></method>"
    "<method name='CancelAuthentication'><arg type='s' direction='in'/></method>"
    "</interface></node>";

// Requests are kept unanswered until the process ends.
static std::vector<GDBusMethodInvocation*> unansweredRequests;
// Authentications the agent was asked for and cancellations it received.
static std::atomic<int> agentAsked{0};
static std::atomic<int> agentCancelled{0};

static void onAgentCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                        GDBusMethodInvocation* invocation, gpointer)
{
    if (g_strcmp0(method, "BeginAuthentication") == 0) {
        unansweredRequests.push_back(invocation);
        ++agentAsked;
        printLine("agent asked");
        return;
    }
    ++agentCancelled;
    printLine("agent cancelled");
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

static const GDBusInterfaceVTable agentVtable = {onAgentCall, nullptr, nullptr, {nullptr}};

// A polkit authentication agent for this very process that never answers, served on a thread
// of its own; false when polkitd refused it.
static bool startSilentAgent()
{
    std::atomic<int> registered{0};
    std::thread([&registered] {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        GDBusNodeInfo* info = bus != nullptr ? g_dbus_node_info_new_for_xml(kAgentXML, &error) : nullptr;
        const bool exported = info != nullptr
                              && g_dbus_connection_register_object(bus, kAgentPath, info->interfaces[0], &agentVtable,
                                                                   nullptr, nullptr, &error)
                                     != 0;
        uint64_t startTime = 0;
        processStartTime(getpid(), startTime);
        GVariantBuilder details;
        g_variant_builder_init(&details, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&details, "{sv}", "pid", g_variant_new_uint32(static_cast<guint32>(getpid())));
        g_variant_builder_add(&details, "{sv}", "start-time", g_variant_new_uint64(startTime));
        g_variant_builder_add(&details, "{sv}", "uid", g_variant_new_int32(static_cast<gint32>(getuid())));
        GVariant* reply = nullptr;
        if (exported)
            reply =
                g_dbus_connection_call_sync(bus, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                            "org.freedesktop.PolicyKit1.Authority", "RegisterAuthenticationAgent",
                                            g_variant_new("((sa{sv})ss)", "unix-process", &details, "C", kAgentPath),
                                            nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        else
            g_variant_builder_clear(&details);
        if (error != nullptr)
            printLine(std::string("agent refused: ") + error->message);
        g_clear_error(&error);
        registered = reply != nullptr ? 1 : 2;
        if (reply == nullptr)
            return;
        g_variant_unref(reply);
        for (;;)
            g_main_context_iteration(context, TRUE);
    }).detach();
    while (registered == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return registered == 1;
}

// One connection of the flood; `ended` under the flood's mutex.
struct FloodConnection
{
    std::unique_ptr<XPCConnection> connection;
    bool ended = false;
};

static void openFloodConnection(FloodConnection& slot, std::mutex& mutex, std::condition_variable& changed)
{
    slot.ended = false;
    slot.connection = std::make_unique<XPCConnection>(kInstallationHelperServiceName, NSXPCConnectionPrivileged);
    slot.connection->setRemoteObjectInterface(installationHelperInterface());
    FloodConnection* which = &slot;
    const auto end = [which, &mutex, &changed] {
        std::lock_guard<std::mutex> guard(mutex);
        which->ended = true;
        changed.notify_all();
    };
    slot.connection->setInvalidationHandler(end);
    slot.connection->resume();
    slot.connection->sendMessage(
        kGetVersionMethod, {}, [end](const std::vector<XPCValue>&) { end(); }, [end](const XPCError&) { end(); });
}

static int flood(int count)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<FloodConnection>> connections;
    for (int i = 0; i < count; ++i) {
        connections.push_back(std::make_unique<FloodConnection>());
        openFloodConnection(*connections.back(), mutex, changed);
    }
    printLine("flooding");
    for (;;) {
        std::vector<FloodConnection*> ended;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] {
                return std::any_of(connections.begin(), connections.end(), [](const auto& c) { return c->ended; });
            });
            for (const auto& c : connections) {
                if (c->ended)
                    ended.push_back(c.get());
            }
        }
        for (FloodConnection* slot : ended) {
            slot->connection->setInvalidationHandler(nullptr);
            slot->connection.reset();
            openFloodConnection(*slot, mutex, changed);
        }
    }
}

// Copies the fixed-size external form into a vector, the shape in which the authorization travels
// as the last argument of a request.
static std::vector<uint8_t> ownForm(AuthorizationRef authorization)
{
    AuthorizationExternalForm form{};
    AuthorizationMakeExternalForm(authorization, &form);
    return std::vector<uint8_t>(form.bytes, form.bytes + sizeof form.bytes);
}

static std::vector<uint8_t> fromHex(const std::string& text)
{
    std::vector<uint8_t> bytes(text.size() / 2);
    bytes.resize(KQCrypto::decodeHex(text.c_str(), bytes.data(), bytes.size()));
    return bytes;
}

// Turns the optional last command argument into the bytes to send. A choice without a known
// prefix, including the empty string that arg returns for a missing argument, yields this
// process's own form.
static std::vector<uint8_t> authorizationFor(const std::string& choice, AuthorizationRef authorization)
{
    if (choice.rfind("hex:", 0) == 0)
        return fromHex(choice.substr(4));
    // "size:32" gives 32 zero bytes and "size:0" an empty vector, so a test can send forms of the
    // wrong length.
    if (choice.rfind("size:", 0) == 0)
        return std::vector<uint8_t>(std::stoul(choice.substr(5)), 0);
    return ownForm(authorization);
}

// A nil error is how the helper's reply says that the operation succeeded. Otherwise domain and
// code come first, then description and reason around a bar, which stays in place when either text
// is missing.
static void printError(const XPCError& error)
{
    if (error.isNil()) {
        std::printf("reply nil\n");
        return;
    }
    const auto text = [&error](const char* key) {
        const auto found = error.userInfo.find(key);
        return found == error.userInfo.end() ? std::string() : found->second;
    };
    std::printf("reply error %s %lld %s|%s\n", error.domain.c_str(), static_cast<long long>(error.code),
                text(NSLocalizedDescriptionKey).c_str(), text(NSLocalizedFailureReasonErrorKey).c_str());
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return 2;
    AuthorizationRef authorization = nullptr;
    if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &authorization) != 0)
        return 3;
    struct Release
    {
        AuthorizationRef reference;
        ~Release() { AuthorizationFree(reference, kAuthorizationFlagDefaults); }
    } release{authorization};
    const std::string command = args[0];
    if (command == "external-form") {
        const std::vector<uint8_t> form = ownForm(authorization);
        std::printf("%s\n", KQCrypto::encodeHex(form.data(), form.size()).c_str());
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    if (command == "setup-rights") {
        Common::setupAuthorizationRights(authorization);
        std::printf("done\n");
        return 0;
    }
    if (command == "flood" && args.size() == 2)
        return flood(std::stoi(args[1]));
    if (command == "bless") {
        std::string error;
        const bool blessed = SMJobBless(kSMDomainSystemLaunchd, kInstallationHelperServiceName, authorization, &error);
        std::printf("%s %s\n", blessed ? "blessed" : "refused", error.c_str());
        return 0;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    auto finish = [&] {
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        changed.notify_all();
    };

    XPCConnection connection(kInstallationHelperServiceName, NSXPCConnectionPrivileged);
    connection.setRemoteObjectInterface(installationHelperInterface());
    connection.setInvalidationHandler([&] {
        std::printf("invalidated\n");
        std::fflush(stdout);
        finish();
    });
    connection.resume();

    auto onError = [&](const XPCError& error) {
        std::printf("proxy-error %lld\n", static_cast<long long>(error.code));
        finish();
    };
    auto onErrorReply = [&](const std::vector<XPCValue>& values) {
        printError(std::get<XPCError>(values[0]));
        finish();
    };
    auto arg = [&args](size_t i) { return i < args.size() ? args[i] : std::string(); };
    // Calls of install-unanswered, and how many have ended.
    int count = 0;
    std::atomic<int> answered{0};

    if (command == "install-unanswered") {
        if (!startSilentAgent())
            return 4;
        printLine("agent registered");
        count = std::stoi(arg(1));
        for (int i = 0; i < count; ++i) {
            connection.sendMessage(
                kInstallPackageMethod,
                {arg(2), arg(3), static_cast<int64_t>(std::stoll(arg(4))), static_cast<int64_t>(std::stoll(arg(5))),
                 arg(6), arg(7), ownForm(authorization)},
                [&](const std::vector<XPCValue>& values) {
                    std::lock_guard<std::mutex> guard(outputMutex);
                    printError(std::get<XPCError>(values[0]));
                    std::fflush(stdout);
                    if (++answered == count)
                        finish();
                },
                [&](const XPCError& error) {
                    printLine("proxy-error " + std::to_string(error.code));
                    if (++answered == count)
                        finish();
                });
        }
    } else if (command == "version") {
        connection.sendMessage(
            kGetVersionMethod, {},
            [&](const std::vector<XPCValue>& values) {
                std::printf("reply version %s\n", std::get<std::string>(values[0]).c_str());
                finish();
            },
            onError);
    } else if (command == "install") {
        connection.sendMessage(kInstallPackageMethod,
                               {arg(1), arg(2), static_cast<int64_t>(std::stoll(arg(3))),
                                static_cast<int64_t>(std::stoll(arg(4))), arg(5), arg(6),
                                authorizationFor(arg(7), authorization)},
                               onErrorReply, onError);
    } else if (command == "exchange") {
        connection.sendMessage(kExchangeAppMethod,
                               {arg(1), arg(2), arg(3), arg(4), arg(5), authorizationFor(arg(6), authorization)},
                               onErrorReply, onError);
    } else if (command == "repair") {
        connection.sendMessage(kRepairUserDataRightsMethod,
                               {arg(1), arg(2), arg(3), arg(4), arg(5), authorizationFor(arg(6), authorization)},
                               onErrorReply, onError);
    } else {
        return 2;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; }))
        std::printf("timeout\n");
    std::fflush(stdout);
    lock.unlock();
    // polkitd may cancel the agent's dialogues only after the helper's refusals came in.
    for (int i = 0; i < 100 && agentCancelled < agentAsked; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Closing the connection at exit is no event of the run.
    connection.setInvalidationHandler(nullptr);
    return 0;
}
