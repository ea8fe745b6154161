// The helper's privileged commands as blocking calls: repair, installation, exchange.
#include "services/KQWIInstallationHelperConnection.h"

#include "services/KQWIInstallationHelperConnectionInternal.h"
#include "services/WIAutoUpdate.h"
#include "helper/InstallationHelperProtocol.h"
#include "base/KQWIDataHelper.h"
#include "platform/xpc/XPCConnection.h"

namespace {

// The reply's error; a reply without one counts as nil.
XPCError replyError(const std::vector<XPCValue>& values)
{
    if (values.empty())
        return {};
    // The error travels as the first value of the reply. A first value of some other type makes
    // get_if return null, so it too counts as nil, that is, as success.
    const XPCError* error = std::get_if<XPCError>(&values[0]);
    return error != nullptr ? *error : XPCError{};
}

// Text stored under the key, or an empty string when it is missing. Looking it up with find leaves
// the const map as it is.
std::string userInfoText(const XPCError& error, const char* key)
{
    const auto found = error.userInfo.find(key);
    return found == error.userInfo.end() ? std::string() : found->second;
}

} // namespace

bool KQWIInstallationHelperConnection::repairUserDataRights()
{
    helperClientLogInfo("Repair user data rights of OV-Kitloom");
    std::string appName;
    std::string oldAppName;
    std::string appDir;
    std::string exePath;
    WIAutoUpdate::GetBinaryPathAndName(appName, oldAppName, appDir, exePath);
    const std::string dataCache = KQWIDataHelper::getDataCachePath();
    const std::string savedState = KQWIDataHelper::getApplicationStatePath();
    uint64_t request = 0;
    if (const std::shared_ptr<XPCConnection> current = currentConnection()) {
        request = beginRequest();
        current->sendMessage(
            kRepairUserDataRightsMethod, {dataCache, savedState, appDir, oldAppName, userName, authorizationData},
            [this, request](const std::vector<XPCValue>& values) {
                QueueScope scope;
                const XPCError error = replyError(values);
                finishRequest(request, [&] {
                    if (error.isNil()) {
                        rightsRepaired = true;
                        return;
                    }
                    errorMessage = "Unknown";
                    errorDetail = "error!";
                    rightsRepaired = false;
                    if (error.userInfo.empty())
                        return;
                    if (error.userInfo.size() >= 2) {
                        errorMessage = userInfoText(error, NSLocalizedDescriptionKey);
                        errorDetail = userInfoText(error, NSLocalizedFailureReasonErrorKey);
                    }
                    helperClientLogError("repairUserDataRights(): daemon returned with " + errorMessage + " / "
                                         + errorDetail);
                });
            },
            [this, request](const XPCError&) {
                QueueScope scope;
                // Leaves the request waiting: only the time-out ends it.
                finishRequest(
                    request,
                    [&] {
                        helperReady = false;
                        helperClientLogError("repairUserDataRights(): remoteObjectProxyWithErrorHandler failed!");
                    },
                    false);
            });
    }
    if (!waitForReply(100)) {
        abandonRequest(request);
        errorMessage = "Error: Cannot repair rights of OV-Kitloom user data.";
        errorDetail = "(DaemonTimeoutError 3)";
        helperClientLogError("repairUserDataRights(): Helper Tool not responding");
        closeConnection();
        return false;
    }
    return rightsRepaired;
}

bool KQWIInstallationHelperConnection::installPackageSync(const std::string& path, const std::string& name,
                                                          const std::string& rootPath, int size, int64_t offset)
{
    waitForStartUp();
    installResult = 2;
    const std::string title = "Installation of package " + name + " failed.";
    const std::shared_ptr<XPCConnection> current = currentConnection();
    // Without a connection the texts of the failed set-up stay, so that the failure page tells why.
    if (current == nullptr) {
        if (errorMessage.empty()) {
            errorMessage = title;
            errorDetail = "Cannot execute remote installation process. (DaemonConnectionError 4)";
        }
        return false;
    }
    errorMessage.clear();
    errorDetail.clear();
    const uint64_t request = beginRequest();
    current->sendMessage(
        kInstallPackageMethod,
        {path, rootPath, static_cast<int64_t>(size), offset, userName, homeDir, authorizationData},
        [this, request, title](const std::vector<XPCValue>& values) {
            QueueScope scope;
            const XPCError error = replyError(values);
            finishRequest(request, [&] {
                if (error.isNil()) {
                    installResult = 1;
                    return;
                }
                helperClientLogError("installPackageSync(): call returned with error!");
                installResult = 2;
                errorMessage = "Unknown";
                errorDetail = "error!";
                if (error.userInfo.size() >= 2) {
                    errorMessage = title;
                    errorDetail = userInfoText(error, NSLocalizedDescriptionKey) + ": "
                                  + userInfoText(error, NSLocalizedFailureReasonErrorKey);
                }
            });
        },
        [this, request, title](const XPCError&) {
            QueueScope scope;
            finishRequest(request, [&] {
                helperClientLogError("installPackageSync(): remoteObjectProxyWithErrorHandler failed!");
                installResult = 2;
                errorMessage = title;
                errorDetail = "Cannot execute remote installation process. (DaemonConnectionError 4)";
            });
        });
    if (!waitForReply(6000)) {
        abandonRequest(request);
        errorMessage = title;
        errorDetail = "Installation process timeouted. (DaemonTimeoutError 1)";
        closeConnection();
    }
    return installResult == 1;
}

bool KQWIInstallationHelperConnection::exchangeAppSync(const std::string& packagePath, const std::string& appName,
                                                       const std::string& oldAppName, const std::string& appDir)
{
    helperClientLogInfo("Exchange App");
    if (ensureConnectionAvailable() != HelperAvailable)
        return false;
    exchangeResult = 2;
    const std::shared_ptr<XPCConnection> current = currentConnection();
    if (current == nullptr)
        return false;
    const uint64_t request = beginRequest();
    current->sendMessage(
        kExchangeAppMethod, {packagePath, appName, oldAppName, appDir, userName, authorizationData},
        [this, request](const std::vector<XPCValue>& values) {
            QueueScope scope;
            const XPCError error = replyError(values);
            finishRequest(request, [&] {
                if (error.isNil()) {
                    exchangeResult = 1;
                    return;
                }
                exchangeResult = 2;
                helperClientLogError("exchangeAppSync(): exchangeAppWithReply call returned with error!");
            });
        },
        [this, request](const XPCError&) {
            QueueScope scope;
            bool ours = false;
            finishRequest(
                request,
                [&] {
                    ours = true;
                    errorMessage.clear();
                    errorDetail.clear();
                    helperClientLogError("exchangeAppSync(): remoteObjectProxyWithErrorHandler failed!");
                },
                false);
            // Closing ends the wait.
            if (ours)
                closeConnection();
        });
    if (waitForReply(6000))
        return exchangeResult == 1;
    abandonRequest(request);
    closeConnection();
    helperClientLogError("exchangeAppSync(): Helper Tool not responding!");
    return false;
}
