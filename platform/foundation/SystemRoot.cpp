/*
 * Reads OV_SYSTEM_ROOT afresh on every call, keeping no state, and puts it before absolute paths.
 */
#include "platform/foundation/SystemRoot.h"

#include "platform/foundation/GuardedFolder.h"

#include <cstdlib>

std::string systemRoot()
{
    const char* root = std::getenv("OV_SYSTEM_ROOT");
    if (root == nullptr)
        return {};
    std::string result(root);
    // Strips every trailing slash, so "/demo//" joined with "/Library" gives "/demo/Library".
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    return result;
}

std::string systemRootPath(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath.front() != '/')
        return absolutePath;
    return systemRoot() + absolutePath;
}

bool systemRootIsTrusted()
{
    const std::string root = systemRoot();
    // A root of "/" arrives here empty, so isGuardedFolder is not called.
    return root.empty() || isGuardedFolder(root, 0);
}
