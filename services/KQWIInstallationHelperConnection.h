#pragma once

#include "services/KQWorkerGroup.h"
#include "platform/security/Authorization.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class XPCConnection;

// The application's side of the privileged helper: holds the user's authorization, connects to
// the helper's service, checks its version, installs it with SMJobBless when it is missing or
// outdated (the remover being the last resort), and offers its commands as blocking calls.
//
// Threads: the blocking calls come from workers, which wait until the start-up thread is done
// (then one request waits at a time; a second caller gets the busy answer), replies run on the connection's queue, the invalidation handler's work
// runs on the main thread (MainThreadQueue). The destructor waits for the start-up thread, whose
// waits it cuts short; other callers must be done with the object before it is deleted.
class KQWIInstallationHelperConnection
{
public:
    enum ConnectionError : int
    {
        ConnectionErrorNone = 0,
        ConnectionErrorNoConnection = 1,
        ConnectionErrorVersionCheck = 2,
    };
    // Results of ensureConnectionAvailable.
    static constexpr int HelperAvailable = 4;
    static constexpr int HelperBusy = 5;
    static constexpr int HelperNotInstalled = 1;

    // Creates the authorization and the helper's rights, then starts a thread that makes the
    // connection ready. Without an authorization the program cannot work and ends.
    KQWIInstallationHelperConnection();
    virtual ~KQWIInstallationHelperConnection();
    KQWIInstallationHelperConnection(const KQWIInstallationHelperConnection&) = delete;
    KQWIInstallationHelperConnection& operator=(const KQWIInstallationHelperConnection&) = delete;

    bool connectToInstallationHelper(ConnectionError& error);
    bool checkCorrectVersionRunning();
    bool installInstallationHelper();
    // HelperAvailable, HelperBusy or HelperNotInstalled (with the installation texts). Called
    // from another thread, it first waits until the start-up thread is done.
    int ensureConnectionAvailable();
    bool repairUserDataRights();
    // A package file, or `size` bytes at `offset` of a bundle file (size 0: the whole file);
    // `name` serves the texts only, an empty `rootPath` lets the package choose. Needs a
    // connection (ensureConnectionAvailable first); waits for the start-up thread.
    bool installPackageSync(const std::string& path, const std::string& name, const std::string& rootPath, int size,
                            int64_t offset);
    bool exchangeAppSync(const std::string& packagePath, const std::string& appName, const std::string& oldAppName,
                         const std::string& appDir);
    void closeConnection();
    // Runs the bundle's remover as root and waits for it; always 0.
    static int removeInstallationHelper();

    // KQThread routines; the argument is the connection object.
    static void* ensureConnectionAvailableFunc(void* connection);
    static void* installFunc(void* connection);

    // True while a connection object is held (it may have been invalidated meanwhile).
    bool isConnected();
    // A copy of helperVersion, for threads other than the connection's own.
    std::string getHelperVersion();

    AuthorizationRef authorization = nullptr;
    // The authorization's 32-byte external form, sent with every privileged command; never
    // logged.
    std::vector<uint8_t> authorizationData;

private:
    // Nil when not connected; guarded by connectionMutex.
    std::shared_ptr<XPCConnection> connection;

public:
    // 1 idle, 2 a request waits for its reply.
    std::atomic<int> requestState{1};
    std::atomic<bool> helperReady{false};
    // 0 unknown, 1 closed, 3 wrong version, 4 required version.
    std::atomic<int> helperStatus{0};
    // 1 done; 2 pending or failed.
    int installResult = 2;
    int exchangeResult = 2;
    // Written under requestMutex by the replies and closeConnection; read it with
    // getHelperVersion while the connection may be in use.
    std::string helperVersion;
    std::string userName;
    std::string homeDir;
    // Title and detail of the last failure, for the result pages.
    std::string errorMessage;
    std::string errorDetail;
    // Set by the repair's reply on the connection's queue; atomic, since callers poll it.
    std::atomic<bool> rightsRepaired{false};

private:
    struct Lifetime;

    std::mutex connectionMutex;
    // Connections given up while a handler of theirs may run; destroyed off their queue.
    std::vector<std::shared_ptr<XPCConnection>> retiredConnections;

    // The request whose reply may still change the results; 0 none. Guarded by requestMutex,
    // under which every reply writes its results.
    std::mutex requestMutex;
    uint64_t currentRequest = 0;
    uint64_t lastRequest = 0;

    // Shutdown: cuts every wait short; the destructor then waits for `routines`.
    std::mutex lifeMutex;
    std::condition_variable lifeChanged;
    bool closing = false;
    KQWorkerGroup routines;
    // Checked by blocks posted to the main thread, which may run after the object is gone.
    std::shared_ptr<Lifetime> lifetime;

    // Sleeps; false at once when the object is being destroyed.
    bool pause(int milliseconds);
    // Called by any other thread before its requests: returns once the start-up thread is done.
    void waitForStartUp();
    // Up to `sleeps` waits of 100 ms, each cut short when the request ends; true once
    // requestState left 2.
    bool waitForReply(int sleeps);
    // Wakes waitForReply; called under requestMutex right after requestState became 1.
    void notifyRequestEnded();
    uint64_t beginRequest();
    // Runs `update` and marks the request answered, unless a later request replaced it.
    void finishRequest(uint64_t request, const std::function<void()>& update, bool answer = true);
    void abandonRequest(uint64_t request);

    std::shared_ptr<XPCConnection> currentConnection();
    // Forgets `which` (any connection when null); it stays alive until releaseRetired. False
    // when `which` was not the current connection.
    bool forgetConnection(const XPCConnection* which);
    void releaseRetired();
    void onInvalidated(const XPCConnection* invalidated);
};
