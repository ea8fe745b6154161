/*
 * Checks the method table of the helper's interface and the bus names derived from the service
 * name.
 */
#include "helper/InstallationHelperProtocol.h"

#include <gtest/gtest.h>

TEST(InstallationHelperProtocolTest, ExportsFourMethodsByFirstSelectorPart)
{
    const XPCInterface& protocol = installationHelperInterface();
    ASSERT_EQ(4u, protocol.methods().size());
    EXPECT_EQ("ssxxssy", protocol.find("installPackageWithReply")->argumentTypes);
    EXPECT_EQ("s", protocol.find("getVersionWithReply")->replyTypes);
    EXPECT_EQ(nullptr, protocol.find("installPackageWithReply:andRootPath:"));
    // D-Bus allows no hyphen in object paths or interface names, so "ov-installationhelper"
    // appears with an underscore, and in the path the dots become slashes.
    EXPECT_EQ("/com/orvanta/ov_installationhelper", XPCInterface::objectPath(kInstallationHelperServiceName));
    EXPECT_EQ("com.orvanta.ov_installationhelper.InstallationHelperProtocol",
              protocol.busInterfaceName(kInstallationHelperServiceName));
}
