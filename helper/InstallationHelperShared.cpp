/*
 * Maps each privileged command's selector to the right that guards it, with default rule and
 * prompt text. The client's setup and the helper's check read the same table, so a right is
 * created under the name that is later asked for.
 */
#include "helper/InstallationHelperShared.h"

#include "helper/InstallationHelperProtocol.h"

#include <cassert>

// The installation's right, for example, is
// "com.orvanta.ov-installationhelper.installPackageWithReply". The map sorts by selector, so
// enumeration yields exchange, install, repair, whatever the order written here.
static std::map<std::string, Common::CommandInfo> buildCommandInfo()
{
    const std::string service = kInstallationHelperServiceName;
    // One right per command, the service name and the selector's first part; every rule asks
    // for an administrator.
    return {
        {kInstallPackageSelector,
         {service + "." + kInstallPackageMethod, kAuthorizationRuleAuthenticateAsAdmin,
          "OV-Kitloom is trying to install packages."}},
        {kExchangeAppSelector,
         {service + "." + kExchangeAppMethod, kAuthorizationRuleAuthenticateAsAdmin,
          "OV-Kitloom is trying to automatical update itself."}},
        {kRepairUserDataRightsSelector,
         {service + "." + kRepairUserDataRightsMethod, kAuthorizationRuleAuthenticateAsAdmin,
          "OV-Kitloom is trying to repair user data rights"}},
    };
}

const std::map<std::string, Common::CommandInfo>& Common::commandInfo()
{
    // A function-local static is the one-time token: built once, thread-safe.
    static const std::map<std::string, CommandInfo> sCommandInfo = buildCommandInfo();
    return sCommandInfo;
}

std::string Common::authorizationRightForCommand(const std::string& command)
{
    // A lookup with find() leaves the shared table unchanged; checkAuthorization takes the empty
    // result as a denial.
    const auto& table = commandInfo();
    const auto found = table.find(command);
    return found == table.end() ? std::string() : found->second.authRightName;
}

void Common::enumerateRightsUsingBlock(
    const std::function<void(const std::string&, const std::string&, const std::string&)>& block)
{
    for (const auto& [command, info] : commandInfo()) {
        // The asserts guard the table against incomplete entries and vanish in builds with NDEBUG.
        assert(!info.authRightName.empty() && "InstallationHelperShared: right without a name");
        assert(!info.authRightDefault.empty() && "InstallationHelperShared: right without a rule");
        assert(!info.authRightDescription.empty() && "InstallationHelperShared: right without a description");
        block(info.authRightName, info.authRightDefault, info.authRightDescription);
    }
}

void Common::setupAuthorizationRights(AuthorizationRef authorization)
{
    assert(authorization != nullptr);
    enumerateRightsUsingBlock(
        [authorization](const std::string& name, const std::string& rule, const std::string& description) {
            // With a null second argument this only asks whether the right exists. Denied means
            // that it doesn't; any other result leaves the database alone.
            if (AuthorizationRightGet(name.c_str(), nullptr) != errAuthorizationDenied)
                return;
            AuthorizationRightSet(authorization, name.c_str(), rule.c_str(), description.c_str(), nullptr, "Common");
        });
}
