#include "platform/servicemanagement/ServiceManagement.h"

#include "platform/foundation/ChildProcess.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemRoot.h"
#include "platform/security/BundleCommands.h"
#include "platform/security/ProcessIdentity.h"
#include "platform/servicemanagement/ELFSection.h"
#include "platform/servicemanagement/LaunchDaemonJob.h"
#include "platform/xpc/XPCCodeRequirement.h"

#include <cstring>
#include <vector>

#include <unistd.h>

// Returns false so that a check can give its reason and leave in one statement.
static bool fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

static bool readHelperLists(const std::string& helperImage, const std::string& label, PropertyList& info,
                            std::string& launchdPlist, std::string* error)
{
    std::string infoData;
    if (!readELFSectionOfImage(helperImage, ".ov_info_plist", infoData)
        || !readELFSectionOfImage(helperImage, ".ov_launchd_plist", launchdPlist))
        return fail(error, "The helper carries no embedded property lists");
    PropertyList launchd;
    bool machService = false;
    if (!info.parse(infoData) || !launchd.parse(launchdPlist))
        return fail(error, "The helper's property lists cannot be read");
    if (info.getString({"CFBundleIdentifier"}) != label || launchd.getString({"Label"}) != label
        || !launchd.getBool({"MachServices", label}, machService) || !machService)
        return fail(error, "The helper's property lists do not name " + label);
    return true;
}

bool SMHelperLaunchdList(const std::string& helperImage, const std::string& label, std::string& launchdPlist,
                         std::string* error)
{
    PropertyList info;
    return readHelperLists(helperImage, label, info, launchdPlist, error);
}

bool SMHelperMatchesClient(const std::string& helperImage, const std::string& label,
                           const std::string& clientIdentifier, const std::string& clientExecutable,
                           std::string& launchdPlist, std::string* error)
{
    PropertyList info;
    if (!readHelperLists(helperImage, label, info, launchdPlist, error))
        return false;
    const std::string digest = XPCCodeRequirement::digestOfFile(clientExecutable);
    for (const std::string& text : info.getStringArray({"SMAuthorizedClients"})) {
        XPCCodeRequirement requirement;
        if (requirement.parse(text) && requirement.identifier() == clientIdentifier && requirement.admitsDigest(digest))
            return true;
    }
    return fail(error, "The helper's client requirement does not name this application");
}

bool SMJobBless(const char* domain, const char* executableLabel, AuthorizationRef authorization, std::string* error)
{
    if (domain == nullptr || std::strcmp(domain, kSMDomainSystemLaunchd) != 0)
        return fail(error, "Only the system domain is supported");
    if (executableLabel == nullptr || authorization == nullptr)
        return fail(error, "No label or authorization");
    const std::string label = executableLabel;
    const std::string contents = bundleContentsPath();
    if (contents.empty())
        return fail(error, "The calling program lies in no application bundle");
    PropertyList bundleInfo;
    if (!bundleInfo.readFile(contents + "/Info.plist"))
        return fail(error, "The application bundle has no Info.plist");
    const std::string helper = contents + "/Library/LaunchServices/" + label;
    // Read once: what is checked here is what gets installed, whoever can write the file.
    std::string image;
    if (!LaunchDaemonJob::readHelper(helper, image))
        return fail(error, "The helper cannot be read");
    std::string launchdPlist;
    if (!SMHelperMatchesClient(image, label, bundleInfo.getString({"CFBundleIdentifier"}),
                               processExecutablePath(getpid()), launchdPlist, error))
        return false;
    if (geteuid() == 0) {
        if (!LaunchDaemonJob::installImage(image, label, launchdPlist))
            return fail(error, "The helper could not be installed");
        return true;
    }
    // Root reads the file again after the administrator's approval, and installs it only when
    // it still has the digest of the bytes checked here. pkexec clears the environment; a
    // sandboxed system passes its root along.
    const std::string launchctl = bundleCommandPath("launchctl");
    std::vector<std::string> command = {"/usr/bin/pkexec",
                                        launchctl,
                                        "bless",
                                        helper,
                                        label,
                                        XPCCodeRequirement::digestOfData(image.data(), image.size())};
    if (!systemRoot().empty())
        command.push_back(systemRoot());
    if (runChildProcess(command) != 0)
        return fail(error, "The installation was not authorized or failed");
    return true;
}
