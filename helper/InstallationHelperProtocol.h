#pragma once

#include "base/KQVersion.h"
#include "platform/xpc/XPCInterface.h"

// The helper's service, its version and the selectors of InstallationHelperProtocol, shared by
// the helper and its client.
constexpr const char* kInstallationHelperServiceName = "com.orvanta.ov-installationhelper";
// The version and the build number joined by a full stop; the client requires exactly this text.
constexpr const char* kInstallationHelperVersion = OV_VERSION "." OV_BUILD_NUMBER;

constexpr const char* kRepairUserDataRightsSelector =
    "repairUserDataRights:andPathSavedApplicationStates:andAppPath:andOldAppName:andUserName:"
    "authorization:withReply:";
constexpr const char* kGetVersionSelector = "getVersionWithReply:";
constexpr const char* kInstallPackageSelector =
    "installPackageWithReply:andRootPath:andSize:andOffset:andUserName:andHomeDir:authorization:"
    "withReply:";
constexpr const char* kExchangeAppSelector =
    "exchangeAppWithReply:andAppName:andOldAppName:andAppPath:andUserName:authorization:withReply:";

// Bus method names: the first selector part.
constexpr const char* kRepairUserDataRightsMethod = "repairUserDataRights";
constexpr const char* kGetVersionMethod = "getVersionWithReply";
constexpr const char* kInstallPackageMethod = "installPackageWithReply";
constexpr const char* kExchangeAppMethod = "exchangeAppWithReply";

// The protocol's methods in order, with their argument and reply letters:
//   repairUserDataRights    s data cache, s saved state, s app folder, s old name, s user,
//                           y authorization                                  -> e
//   getVersionWithReply     (none)                                           -> s
//   installPackageWithReply s package, s root, x size, x offset, s user, s home,
//                           y authorization                                  -> e
//   exchangeAppWithReply    s package, s app name, s old name, s app folder, s user,
//                           y authorization                                  -> e
const XPCInterface& installationHelperInterface();
