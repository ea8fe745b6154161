/*
 * Prints a banner, then runs fixed command lines in order, echoing each before it starts. The
 * search path is changed first, because the commands are named without a folder and child
 * processes inherit the environment.
 */
#include "remover/InstallationHelperRemover.h"

#include "base/KQWIDataHelper.h"
#include "platform/security/BundleCommands.h"

#include <cstdlib>
#include <string>

// The job is unloaded first, because launchctl needs the list file that the next command deletes.
static const char* const kCommands[] = {
    "launchctl unload /Library/LaunchDaemons/com.orvanta.ov-installationhelper.plist",
    "rm /Library/LaunchDaemons/com.orvanta.ov-installationhelper.plist",
    "rm /Library/PrivilegedHelperTools/com.orvanta.ov-installationhelper",
    "security -q authorizationdb remove \"com.orvanta.ov-installationhelper.repairUserDataRights\"",
    "security -q authorizationdb remove \"com.orvanta.ov-installationhelper.installPackageWithReply\"",
    "security -q authorizationdb remove \"com.orvanta.ov-installationhelper.exchangeAppWithReply\"",
};

// The commands' names resolve to the stand-ins in the bundle's Commands folder first; they
// place the absolute paths below the system root.
static void preferBundleCommands()
{
    // Without a bundled launchctl, PATH stays as it is.
    const std::string launchctl = bundleCommandPath("launchctl");
    if (launchctl.empty())
        return;
    const std::string folder = launchctl.substr(0, launchctl.rfind('/'));
    const char* path = std::getenv("PATH");
    // An empty PATH is replaced too, since an empty element would mean the current folder.
    const std::string searchPath = folder + ":" + (path != nullptr && path[0] != '\0' ? path : "/usr/bin:/bin");
    setenv("PATH", searchPath.c_str(), 1);
}

int InstallationHelperRemover::run(FILE* out)
{
    preferBundleCommands();
    const std::string rule(70, '=');
    // 11 spaces and a 35-character text make 46; resize pads them to the rule's width of 70.
    std::string title = std::string(11, ' ') + "Orvanta Installation Helper Remover";
    title.resize(70, ' ');
    std::fprintf(out, "\n%s\n%s\n%s\n\n", rule.c_str(), title.c_str(), rule.c_str());
    for (const char* command : kCommands) {
        std::fprintf(out, "%s\n", command);
        // Flushed so that the line appears before the command's own output.
        std::fflush(out);
        KQWIDataHelper::kqsystem(command);
    }
    std::fprintf(out, "...OV-InstallationHelperRemoval done.\n");
    std::fflush(out);
    return 0;
}
