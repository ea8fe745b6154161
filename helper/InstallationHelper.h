#pragma once

#include "platform/xpc/XPCCodeRequirement.h"
#include "platform/xpc/XPCListener.h"
#include "platform/xpc/XPCTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The privileged helper: the listener's delegate and the object that serves
// InstallationHelperProtocol. One instance serves every connection; the work of one command on
// files runs at a time. Callers are identified by the bus; user names and paths they send are
// checked against that identity after the authorization and before anything is touched.
class InstallationHelper : public XPCListenerDelegate
{
public:
    using ErrorReply = std::function<void(const XPCError& error)>;
    using VersionReply = std::function<void(const std::string& version)>;

    // The executable's embedded information list (with SMAuthorizedClients) and launchd list.
    InstallationHelper(const std::string& infoPlist, const std::string& launchdPlist);
    ~InstallationHelper() override;

    XPCListener& listener() { return *listenerObject; }
    // Resumes the listener and serves until the run loop ends: 1 then (0 is never returned).
    int run();

    bool shouldAcceptNewConnection(XPCListener& listener, const XPCCaller& caller) override;
    void handleCall(const XPCCaller& caller, const std::string& method, const std::vector<XPCValue>& arguments,
                    XPCReply reply) override;

    // Null (nil) when the caller holds the command's right.
    XPCError checkAuthorization(const std::vector<uint8_t>& authorization, const std::string& command,
                                const XPCCaller& caller);

    void repairUserDataRights(const XPCCaller& caller, const std::string& dataCachePath,
                              const std::string& savedStatePath, const std::string& appPath,
                              const std::string& oldAppName, const std::string& userName,
                              const std::vector<uint8_t>& authorization, const ErrorReply& reply);
    void getVersionWithReply(const VersionReply& reply);
    void installPackageWithReply(const XPCCaller& caller, const std::string& packagePath, const std::string& rootPath,
                                 int64_t size, int64_t offset, const std::string& userName, const std::string& homeDir,
                                 const std::vector<uint8_t>& authorization, const ErrorReply& reply);
    void exchangeAppWithReply(const XPCCaller& caller, const std::string& packagePath, const std::string& appName,
                              const std::string& oldAppName, const std::string& appPath, const std::string& userName,
                              const std::vector<uint8_t>& authorization, const ErrorReply& reply);

private:
    std::unique_ptr<XPCListener> listenerObject;
    std::vector<XPCCodeRequirement> authorizedClients;
    // Held by a command's work on files until after its reply and log line: the commands share
    // the last-error texts, the script user and home, the file-creation mask and the folders
    // they change. Never held while a caller can delay it: authorizations run before, and the
    // version needs none.
    std::mutex commandMutex;
};
