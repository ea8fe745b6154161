#pragma once

#include "platform/security/Authorization.h"

#include <string>

constexpr const char* kSMDomainSystemLaunchd = "com.apple.ServiceManagement.system";

// Installs the privileged helper `executableLabel` from the calling application's bundle
// (Contents/Library/LaunchServices/<label>) as a launchd job of the system domain (on the bus:
// an activated service, see LaunchDaemonJob). Refuses a helper whose embedded lists do not
// carry the label, or whose client requirement does not name the calling application (its
// bundle identifier and the digest of its executable). Runs as root itself; another user goes
// through pkexec and the bundle's `launchctl` command, which asks polkit for an administrator
// and installs the helper only when its bytes still have the digest of those checked here.
// False with a reason in `error` (may be null).
bool SMJobBless(const char* domain, const char* executableLabel, AuthorizationRef authorization, std::string* error);

// The embedded lists of the helper executable's bytes `helperImage` name `label` as its bundle
// identifier, job label and Mach service; fills `launchdPlist` with its launchd list.
bool SMHelperLaunchdList(const std::string& helperImage, const std::string& label, std::string& launchdPlist,
                         std::string* error);

// The checks of SMJobBless for the helper executable's bytes `helperImage` and the calling
// executable `clientExecutable` with bundle identifier `clientIdentifier`; true when the helper
// may be installed. Fills `launchdPlist` with the helper's embedded launchd list.
bool SMHelperMatchesClient(const std::string& helperImage, const std::string& label,
                           const std::string& clientIdentifier, const std::string& clientExecutable,
                           std::string& launchdPlist, std::string* error);
