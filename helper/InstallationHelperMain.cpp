/*
 * Copies the two property lists embedded in the executable into strings, builds the helper from
 * them and returns run()'s result.
 */
#include "helper/EmbeddedPropertyLists.h"
#include "helper/InstallationHelper.h"

#include <string>

int main()
{
    const std::string infoPlist(reinterpret_cast<const char*>(kHelperInfoPlist), kHelperInfoPlistSize);
    const std::string launchdPlist(reinterpret_cast<const char*>(kHelperLaunchdPlist), kHelperLaunchdPlistSize);
    InstallationHelper helper(infoPlist, launchdPlist);
    return helper.run();
}
