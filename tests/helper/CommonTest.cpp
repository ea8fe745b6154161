/*
 * Checks the table that ties helper commands to authorization rights, and the set-up that
 * registers those rights. The first test only reads the table. The second runs the set-up in a
 * temporary root, takes one right away and runs it again, comparing the policy files on disk as
 * well as the answers of the authorization calls. It needs root and is skipped for other users.
 */
#include "helper/InstallationHelperShared.h"

#include "helper/InstallationHelperProtocol.h"
#include "platform/security/Authorization.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

TEST(CommonTest, TableTiesEachCommandToItsRight)
{
    struct Case
    {
        const char* command;
        const char* right;
        const char* description;
    };
    const Case cases[] = {
        {kInstallPackageSelector, "com.orvanta.ov-installationhelper.installPackageWithReply",
         "OV-Kitloom is trying to install packages."},
        {kExchangeAppSelector, "com.orvanta.ov-installationhelper.exchangeAppWithReply",
         "OV-Kitloom is trying to automatical update itself."},
        {kRepairUserDataRightsSelector, "com.orvanta.ov-installationhelper.repairUserDataRights",
         "OV-Kitloom is trying to repair user data rights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.right, Common::authorizationRightForCommand(c.command));
        const Common::CommandInfo& info = Common::commandInfo().at(c.command);
        EXPECT_EQ(c.description, info.authRightDescription);
        EXPECT_EQ(kAuthorizationRuleAuthenticateAsAdmin, info.authRightDefault);
    }
    // Asking for the version needs no right, so the lookup gives an empty string, and the
    // enumeration below reports three rights although there are four commands.
    EXPECT_EQ("", Common::authorizationRightForCommand(kGetVersionSelector));
    int count = 0;
    Common::enumerateRightsUsingBlock(
        [&count](const std::string&, const std::string&, const std::string&) { ++count; });
    EXPECT_EQ(3, count);
}

// Each right has a policy file of its own, named after the right, in polkit's actions folder below
// the temporary root.
static std::string policyFile(const TempRoot& root, const std::string& right)
{
    return root.at("/usr/share/polkit-1/actions/" + right + ".policy");
}

TEST(CommonTest, SetupCreatesMissingRightsOnly)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "creating rights needs root (another user goes through pkexec)";
    TempRoot root;
    AuthorizationRef authorization = nullptr;
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationCreate(nullptr, nullptr, 0, &authorization));
    Common::setupAuthorizationRights(authorization);
    const std::string install = "com.orvanta.ov-installationhelper.installPackageWithReply";
    const std::string repair = "com.orvanta.ov-installationhelper.repairUserDataRights";
    AuthorizationRightDefinition definition;
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationRightGet(install.c_str(), &definition));
    EXPECT_EQ(kAuthorizationRuleAuthenticateAsAdmin, definition.rule);
    EXPECT_EQ("OV-Kitloom is trying to install packages.", definition.description);

    // A second run leaves existing rights alone; a removed right comes back.
    struct stat before
    {};
    // The inode is noted before the second run. A policy file written anew and renamed into place
    // would get another inode, so equal numbers afterwards show that the existing file was not
    // replaced.
    ASSERT_EQ(0, stat(policyFile(root, install).c_str(), &before));
    ASSERT_EQ(errAuthorizationSuccess, AuthorizationRightRemove(authorization, repair.c_str()));
    // With a null definition the call only answers whether the right exists. This must be denied
    // first, or the success after the second run would prove nothing.
    EXPECT_EQ(errAuthorizationDenied, AuthorizationRightGet(repair.c_str(), nullptr));
    Common::setupAuthorizationRights(authorization);
    struct stat after
    {};
    ASSERT_EQ(0, stat(policyFile(root, install).c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(errAuthorizationSuccess, AuthorizationRightGet(repair.c_str(), nullptr));
    AuthorizationFree(authorization, 0);
}
