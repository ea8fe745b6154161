/*
 * Checks whom the helper lets connect, how it refuses bad authorization data, and what property
 * lists its executable carries. Most tests build a helper in this process from property list texts
 * made here and call its methods directly, with the test process itself as the caller. The last
 * one reads the lists out of the built helper program instead.
 */
#include "helper/InstallationHelper.h"

#include "helper/InstallationHelperProtocol.h"
#include "platform/foundation/PropertyList.h"
#include "platform/security/ProcessIdentity.h"
#include "platform/servicemanagement/ELFSection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// A SHA-256 has 64 hex digits. The same text goes into the client requirement and into the caller,
// so the two match without any file being hashed.
static const std::string digest(64, 'a');

static std::string infoPlist()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.orvanta.ov-installationhelper</string>"
           "<key>SMAuthorizedClients</key><array><string>identifier \"com.orvanta.plugins.OVKitloom\" and sha256 \""
           + digest + "\"</string></array></dict></plist>";
}

// With false the service key stays in the list and only its value changes, so the test covers the
// value and not just the presence of the key.
static std::string launchdPlist(bool machService)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>Label</key><string>com.orvanta.ov-installationhelper</string>"
                       "<key>MachServices</key><dict><key>com.orvanta.ov-installationhelper</key>")
           + (machService ? "<true/>" : "<false/>") + "</dict></dict></plist>";
}

// The start time goes with the process id because the system reuses ids; the two together tell
// this process from a later one.
static XPCCaller ownCaller()
{
    XPCCaller caller;
    caller.busName = ":1.7";
    caller.pid = getpid();
    caller.uid = getuid();
    processStartTime(caller.pid, caller.startTime);
    return caller;
}

TEST(InstallationHelperTest, AcceptsClientsOfTheEmbeddedRequirementOnly)
{
    InstallationHelper helper(infoPlist(), launchdPlist(true));
    XPCCaller caller = ownCaller();
    caller.executableDigest = digest;
    EXPECT_TRUE(helper.shouldAcceptNewConnection(helper.listener(), caller));
    caller.executableDigest = std::string(64, 'b');
    EXPECT_FALSE(helper.shouldAcceptNewConnection(helper.listener(), caller));

    // Another listener than its own, or a launchd list without the Mach service: nobody.
    XPCListener other(kInstallationHelperServiceName);
    // The matching digest is put back first, so that the refusals below come from the listener or
    // the lists and not from the digest.
    caller.executableDigest = digest;
    EXPECT_FALSE(helper.shouldAcceptNewConnection(other, caller));
    InstallationHelper withoutService(infoPlist(), launchdPlist(false));
    EXPECT_FALSE(withoutService.shouldAcceptNewConnection(withoutService.listener(), caller));
    // A list that cannot be parsed yields no requirement to meet, and the helper then refuses
    // everyone instead of admitting everyone.
    InstallationHelper broken("not a plist", launchdPlist(true));
    EXPECT_FALSE(broken.shouldAcceptNewConnection(broken.listener(), caller));
}

TEST(InstallationHelperTest, AuthorizationDataOfWrongLengthIsParamError)
{
    InstallationHelper helper(infoPlist(), launchdPlist(true));
    // The lengths are the empty case and the two neighbours of 32, the length that gets past this
    // check in the last call below.
    for (size_t size : {0u, 31u, 33u}) {
        SCOPED_TRACE(size);
        const XPCError error =
            helper.checkAuthorization(std::vector<uint8_t>(size, 0), kInstallPackageSelector, ownCaller());
        EXPECT_EQ(NSOSStatusErrorDomain, error.domain);
        EXPECT_EQ(-50, error.code);
        EXPECT_TRUE(error.userInfo.empty());
    }
    // 32 bytes that name no process are refused before polkit is asked.
    const XPCError error = helper.checkAuthorization(std::vector<uint8_t>(32, 0), kExchangeAppSelector, ownCaller());
    EXPECT_EQ(-60002, error.code);
}

TEST(InstallationHelperTest, VersionAnswersWithoutAuthorization)
{
    InstallationHelper helper(infoPlist(), launchdPlist(true));
    std::string version;
    // The reply must run before the call returns, since the text is compared right after it. No
    // authorization data is passed at all.
    helper.getVersionWithReply([&version](const std::string& text) { version = text; });
    EXPECT_EQ("1.4.0.23724", version);
}

TEST(InstallationHelperTest, HelperExecutableEmbedsItsPropertyLists)
{
    std::string info;
    std::string launchd;
    ASSERT_TRUE(readELFSection(OV_TEST_HELPER, ".ov_info_plist", info));
    ASSERT_TRUE(readELFSection(OV_TEST_HELPER, ".ov_launchd_plist", launchd));
    PropertyList infoList;
    ASSERT_TRUE(infoList.parse(info));
    EXPECT_EQ("com.orvanta.ov-installationhelper", infoList.getString({"CFBundleIdentifier"}));
    EXPECT_EQ("com.orvanta.ov-installationhelper", infoList.getString({"CFBundleName"}));
    EXPECT_EQ("6.0", infoList.getString({"CFBundleInfoDictionaryVersion"}));
    EXPECT_EQ("1.0", infoList.getString({"CFBundleVersion"}));
    PropertyList launchdList;
    ASSERT_TRUE(launchdList.parse(launchd));
    EXPECT_EQ("com.orvanta.ov-installationhelper", launchdList.getString({"Label"}));
    bool machService = false;
    // The path is a list of keys, so the service name counts as one key despite its dots. The
    // return value says whether an entry was found, the variable what it holds.
    EXPECT_TRUE(launchdList.getBool({"MachServices", "com.orvanta.ov-installationhelper"}, machService));
    EXPECT_TRUE(machService);
    // What is no ELF file, or lacks the section, reads as nothing.
    std::string none;
    // The first call names a real ELF file without such a section, the second a file with no
    // content; both report false.
    EXPECT_FALSE(readELFSection(OV_TEST_HELPER, ".no_such_section", none));
    EXPECT_FALSE(readELFSection("/dev/null", ".ov_info_plist", none));
}
