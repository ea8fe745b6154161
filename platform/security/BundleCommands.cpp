/*
 * Locates the bundle from the running executable's path and builds command paths below it.
 */
#include "platform/security/BundleCommands.h"

#include "platform/security/ProcessIdentity.h"

#include <unistd.h>

std::string bundleContentsPath()
{
    const std::string executable = processExecutablePath(getpid());
    const std::string marker = "/Contents/";
    const size_t position = executable.rfind(marker);
    if (position == std::string::npos)
        return {};
    // For "/opt/A/Contents/bin/a" the marker is at 6, so 6 + 10 - 1 = 15 characters remain:
    // "/opt/A/Contents".
    return executable.substr(0, position + marker.size() - 1);
}

std::string bundleCommandPath(const std::string& name)
{
    const std::string contents = bundleContentsPath();
    if (contents.empty())
        return {};
    return contents + "/Library/Commands/" + name;
}
