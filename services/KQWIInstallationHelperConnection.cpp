#include "services/KQWIInstallationHelperConnection.h"

#include "services/KQWIInstallationHelperConnectionInternal.h"
#include "services/WIAutoUpdate.h"
#include "helper/InstallationHelperProtocol.h"
#include "helper/InstallationHelperShared.h"
#include "base/KQVersion.h"
#include "platform/foundation/MainThreadQueue.h"
#include "platform/servicemanagement/ServiceManagement.h"
#include "platform/xpc/XPCConnection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

// While this is set, releaseRetired does nothing on this thread. A connection's destructor waits
// for its handlers, so a handler that released its own connection would wait for itself.
thread_local bool onConnectionQueue = false;

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string requiredVersion()
{
    return std::string(OV_VERSION) + "." + OV_BUILD_NUMBER;
}

// Set on the object's own routines (the start-up thread), which connect while other callers
// wait for them.
thread_local bool onOwnRoutine = false;

} // namespace

// Shared with blocks posted to the main thread, which may run after the connection object is gone.
// They hold it weakly and check `alive` under its mutex.
struct KQWIInstallationHelperConnection::Lifetime
{
    std::mutex mutex;
    bool alive = true;
};

KQWIInstallationHelperConnection::KQWIInstallationHelperConnection() : lifetime(std::make_shared<Lifetime>())
{
    helperClientLogInfo("\n. . . . . . . . . . . . . . . . . . . . . . . . \nInitialize connection to helper tool");
    AuthorizationExternalForm form{};
    if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &authorization) != errAuthorizationSuccess
        || AuthorizationMakeExternalForm(authorization, &form) != errAuthorizationSuccess) {
        helperClientLogError(
            "KQWIInstallationHelperConnection(): cannot create an authorization; the Kitloom cannot work without one");
        std::fprintf(stderr, "OV-Kitloom: cannot create an authorization for the installation helper; quitting.\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    authorizationData.assign(form.bytes, form.bytes + sizeof form.bytes);
    Common::setupAuthorizationRights(authorization);
    userName = environment("USER");
    homeDir = environment("HOME");
    routines.start(ensureConnectionAvailableFunc, this);
}

KQWIInstallationHelperConnection::~KQWIInstallationHelperConnection()
{
    {
        std::lock_guard<std::mutex> guard(lifeMutex);
        closing = true;
        lifeChanged.notify_all();
    }
    routines.wait();
    {
        std::lock_guard<std::mutex> guard(lifetime->mutex);
        lifetime->alive = false;
    }
    closeConnection();
    releaseRetired();
    authorizationData.clear();
    AuthorizationFree(authorization, kAuthorizationFlagDefaults);
}

void KQWIInstallationHelperConnection::waitForStartUp()
{
    // Both would connect, install the helper and close the connection under each other's
    // requests.
    if (!onOwnRoutine)
        routines.wait();
}

// True when the full time has passed, false as soon as the object is closing. pause(0) does not
// wait; it only asks whether work may go on.
bool KQWIInstallationHelperConnection::pause(int milliseconds)
{
    std::unique_lock<std::mutex> guard(lifeMutex);
    return !lifeChanged.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return closing; });
}

bool KQWIInstallationHelperConnection::waitForReply(int sleeps)
{
    std::unique_lock<std::mutex> guard(lifeMutex);
    for (int i = 0; i < sleeps && !closing; ++i) {
        if (lifeChanged.wait_for(guard, std::chrono::milliseconds(100),
                                 [this] { return closing || requestState != 2; }))
            break;
    }
    return requestState != 2;
}

void KQWIInstallationHelperConnection::notifyRequestEnded()
{
    std::lock_guard<std::mutex> guard(lifeMutex);
    lifeChanged.notify_all();
}

// Each request gets a new number, so a late reply to an earlier one no longer matches
// currentRequest.
uint64_t KQWIInstallationHelperConnection::beginRequest()
{
    std::lock_guard<std::mutex> guard(requestMutex);
    currentRequest = ++lastRequest;
    requestState = 2;
    return currentRequest;
}

void KQWIInstallationHelperConnection::finishRequest(uint64_t request, const std::function<void()>& update, bool answer)
{
    std::lock_guard<std::mutex> guard(requestMutex);
    if (request != currentRequest)
        return;
    update();
    if (!answer)
        return;
    currentRequest = 0;
    requestState = 1;
    notifyRequestEnded();
}

// Leaves requestState at 2; after a time-out closeConnection sets it back to 1.
void KQWIInstallationHelperConnection::abandonRequest(uint64_t request)
{
    std::lock_guard<std::mutex> guard(requestMutex);
    if (request == currentRequest)
        currentRequest = 0;
}

std::string KQWIInstallationHelperConnection::getHelperVersion()
{
    std::lock_guard<std::mutex> guard(requestMutex);
    return helperVersion;
}

// Hands out a shared reference, so the connection stays alive for the caller even if another
// thread retires it meanwhile.
std::shared_ptr<XPCConnection> KQWIInstallationHelperConnection::currentConnection()
{
    std::lock_guard<std::mutex> guard(connectionMutex);
    return connection;
}

bool KQWIInstallationHelperConnection::isConnected()
{
    return currentConnection() != nullptr;
}

// Null gives up whatever connection is current; otherwise only the named one is. It is retired and
// not destroyed, since the caller may be inside one of its handlers.
bool KQWIInstallationHelperConnection::forgetConnection(const XPCConnection* which)
{
    std::lock_guard<std::mutex> guard(connectionMutex);
    if (connection == nullptr || (which != nullptr && connection.get() != which))
        return false;
    retiredConnections.push_back(std::move(connection));
    connection = nullptr;
    return true;
}

void KQWIInstallationHelperConnection::releaseRetired()
{
    if (onConnectionQueue)
        return;
    // Swapped out under the lock but destroyed after it, because the destructors wait for handlers
    // that may need connectionMutex themselves.
    std::vector<std::shared_ptr<XPCConnection>> retired;
    {
        std::lock_guard<std::mutex> guard(connectionMutex);
        retired.swap(retiredConnections);
    }
    // Each destructor waits until that connection's handlers have run.
    retired.clear();
}

void* KQWIInstallationHelperConnection::ensureConnectionAvailableFunc(void* object)
{
    auto* self = static_cast<KQWIInstallationHelperConnection*>(object);
    onOwnRoutine = true;
    ConnectionError error = ConnectionErrorNone;
    if (self->connectToInstallationHelper(error))
        return nullptr;
    if (error == ConnectionErrorVersionCheck && self->pause(0) && self->installInstallationHelper())
        return nullptr;
    if (self->pause(0))
        self->ensureConnectionAvailable();
    return nullptr;
}

void* KQWIInstallationHelperConnection::installFunc(void* object)
{
    auto* self = static_cast<KQWIInstallationHelperConnection*>(object);
    onOwnRoutine = true;
    if (self->installInstallationHelper())
        return nullptr;
    if (self->pause(0))
        self->ensureConnectionAvailable();
    return nullptr;
}

// True at once when a connection exists, without a new version check. ConnectionErrorVersionCheck
// stands for any failed check, so also for a helper that did not answer in time.
bool KQWIInstallationHelperConnection::connectToInstallationHelper(ConnectionError& error)
{
    error = ConnectionErrorNone;
    helperClientLogInfo("Connect to Installation Helper");
    releaseRetired();
    std::shared_ptr<XPCConnection> created;
    {
        // Checked and set under one lock, so two threads cannot both create a connection.
        std::lock_guard<std::mutex> guard(connectionMutex);
        if (connection != nullptr)
            return true;
        created = std::make_shared<XPCConnection>(kInstallationHelperServiceName, NSXPCConnectionPrivileged);
        connection = created;
    }
    created->setRemoteObjectInterface(installationHelperInterface());
    const XPCConnection* raw = created.get();
    created->setInvalidationHandler([this, raw] {
        QueueScope scope;
        onInvalidated(raw);
    });
    created->resume();
    // Dropped so that this local reference does not keep the connection alive once the retired
    // list is released.
    created.reset();

    // Leaves time for an invalidation to arrive: the main thread then forgets the connection, and
    // isConnected below turns false.
    if (!pause(2000)) {
        error = ConnectionErrorNoConnection;
        return false;
    }
    if (isConnected()) {
        const bool ok = checkCorrectVersionRunning();
        error = ok ? ConnectionErrorNone : ConnectionErrorVersionCheck;
        return ok;
    }
    error = ConnectionErrorNoConnection;
    return false;
}

// Runs inside the connection's handler. The connection may be current or already retired, so its
// handler is cleared in either place; the pointer itself is only compared.
void KQWIInstallationHelperConnection::onInvalidated(const XPCConnection* invalidated)
{
    {
        std::lock_guard<std::mutex> guard(connectionMutex);
        for (const std::shared_ptr<XPCConnection>& held : retiredConnections) {
            if (held.get() == invalidated)
                held->setInvalidationHandler(nullptr);
        }
        if (connection.get() == invalidated)
            connection->setInvalidationHandler(nullptr);
    }
    std::weak_ptr<Lifetime> weak = lifetime;
    MainThreadQueue::post([this, weak, invalidated] {
        const std::shared_ptr<Lifetime> life = weak.lock();
        if (life == nullptr)
            return;
        std::lock_guard<std::mutex> guard(life->mutex);
        if (!life->alive)
            return;
        // A connection given up before (closed, outdated, replaced) must not mark its successor
        // as not ready.
        if (forgetConnection(invalidated))
            helperReady = false;
        helperClientLogInfo("Could not connect to helper tool");
    });
}

bool KQWIInstallationHelperConnection::checkCorrectVersionRunning()
{
    helperClientLogInfo("Check correct version of helper tool running");
    uint64_t request = 0;
    if (const std::shared_ptr<XPCConnection> current = currentConnection()) {
        request = beginRequest();
        const XPCConnection* raw = current.get();
        current->sendMessage(
            kGetVersionMethod, {},
            [this, request, raw](const std::vector<XPCValue>& values) {
                QueueScope scope;
                const std::string* reply = values.empty() ? nullptr : std::get_if<std::string>(&values[0]);
                const std::string version = reply != nullptr ? *reply : std::string();
                finishRequest(request, [&] {
                    helperReady = false;
                    if (version == requiredVersion()) {
                        helperVersion = requiredVersion();
                        helperReady = true;
                        helperStatus = 4;
                        return;
                    }
                    forgetConnection(raw);
                    helperVersion.clear();
                    helperStatus = 3;
                    helperClientLogError(
                        "checkCorrectVersionRunning(): detected wrong Helper Tool version: required version = "
                        + requiredVersion() + " version = " + version);
                });
            },
            [this, request](const XPCError&) {
                QueueScope scope;
                // Leaves the request waiting: only the time-out ends it.
                finishRequest(
                    request,
                    [&] {
                        helperReady = false;
                        helperClientLogError("checkCorrectVersionRunning(): remoteObjectProxyWithErrorHandler failed!");
                    },
                    false);
            });
    }
    const uint64_t timeoutMs = 10000;
    if (!waitForReply(100)) {
        abandonRequest(request);
        errorMessage = "Error: Cannot find OV-Kitloom daemon.";
        errorDetail = "(DaemonTimeoutError 2)";
        helperClientLogError("checkCorrectVersionRunning(): Helper Tool not responding. Timout(ms) = "
                             + std::to_string(timeoutMs));
        closeConnection();
        return false;
    }
    if (helperStatus != 4)
        return false;
    if (!rightsRepaired)
        rightsRepaired = repairUserDataRights();
    return true;
}

bool KQWIInstallationHelperConnection::installInstallationHelper()
{
    helperClientLogInfo("Install Helper Tool");
    forgetConnection(nullptr);
    releaseRetired();
    // Nothing is installed while the object is being destroyed.
    if (!pause(0)) {
        helperReady = false;
        return false;
    }
    std::string blessError;
    if (!SMJobBless(kSMDomainSystemLaunchd, kInstallationHelperServiceName, authorization, &blessError)) {
        helperClientLogInfo("SMJobBless returned with error");
    } else {
        helperClientLogInfo("SMJobBless installation successful");
        pause(2000);
        ConnectionError error = ConnectionErrorNone;
        for (int attempt = 1; pause(0); ++attempt) {
            if (connectToInstallationHelper(error))
                return true;
            if (error == ConnectionErrorVersionCheck) {
                helperClientLogError(
                    "installInstallationHelper(): Installation of helper tool not successful, version of helper "
                    "tool still not correct!");
                break;
            }
            if (attempt == 8)
                break;
            helperClientLogInfo("Cannot connect to helper tool: retry");
            pause(2000);
        }
    }
    helperReady = false;
    helperClientLogError("installInstallationHelper(): Cannot install helper tool!");
    return false;
}

int KQWIInstallationHelperConnection::ensureConnectionAvailable()
{
    waitForStartUp();
    if (requestState == 2) {
        errorMessage = "Error: OV-InstallationHelper daemon busy.";
        errorDetail = "(DaemonConnectionError 3)";
        helperClientLogError("ensureConnectionAvailable(): helper tool busy!");
        return HelperBusy;
    }
    if (checkCorrectVersionRunning())
        return HelperAvailable;
    ConnectionError error = ConnectionErrorNone;
    if (connectToInstallationHelper(error))
        return HelperAvailable;
    helperClientLogInfo("Cannot connect and or not correct version installed: reinstall helper");
    if (installInstallationHelper())
        return HelperAvailable;
    helperClientLogInfo("Cannot re- install helper: remove helper via removal tool");
    removeInstallationHelper();
    if (installInstallationHelper())
        return HelperAvailable;
    errorMessage = "Error: Cannot install OV-InstallationHelper daemon. (DaemonInstallationError 1)";
    errorDetail = "Please remove \"/Library/PrivilegedHelperTools/com.orvanta.ov-installationhelper\" manually from "
                  "your system and restart the Kitloom.";
    helperClientLogError("ensureConnectionAvailable(): cannot reinstall helper, even with removal tool!");
    return HelperNotInstalled;
}

void KQWIInstallationHelperConnection::closeConnection()
{
    helperClientLogInfo("Close connection");
    std::shared_ptr<XPCConnection> closed;
    {
        std::lock_guard<std::mutex> guard(connectionMutex);
        closed = std::move(connection);
        connection = nullptr;
        if (closed != nullptr) {
            closed->invalidate();
            retiredConnections.push_back(closed);
        }
    }
    closed.reset();
    {
        std::lock_guard<std::mutex> guard(requestMutex);
        currentRequest = 0;
        helperVersion = "not connected";
        requestState = 1;
        helperStatus = 1;
        helperReady = false;
        notifyRequestEnded();
    }
    releaseRetired();
}

// Uses an authorization of its own, freed after the remover has run. The result is 0 on every
// path; ensureConnectionAvailable goes by the installation that follows.
int KQWIInstallationHelperConnection::removeInstallationHelper()
{
    helperClientLogInfo("Call external helper tool removal process");
    AuthorizationRef removal = nullptr;
    if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &removal) != errAuthorizationSuccess)
        return 0;
    std::string appName;
    std::string oldAppName;
    std::string appDir;
    std::string exePath;
    WIAutoUpdate::GetBinaryPathAndName(appName, oldAppName, appDir, exePath);
    // appDir and appName are joined without a separator, so appDir has to end in a slash.
    const std::string remover = appDir + appName + "/Contents/Library/Executables/OV-InstallationHelperRemover";
    // Returns once the remover has ended, so the next installation starts after it.
    char* const noArguments[] = {nullptr};
    AuthorizationExecuteWithPrivileges(removal, remover.c_str(), kAuthorizationFlagDefaults, noArguments, nullptr);
    AuthorizationFree(removal, kAuthorizationFlagDefaults);
    return 0;
}
