#include "catalogue/WebInstallerData.h"

#include "catalogue/UserData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/WebServiceFixture.h"
#include "tools/samplecatalogue/SampleCatalogue.h"
#include "base/KQCrypto.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Tail of the request body. The hash covers it byte for byte, so it has to change together with
// the versions the client sends.
const std::string versionFields = "&frameworkversion=5.2.0&version=1.4.0&buildnumber=23724&protocolversion=1.2.1";

std::string sha256Hex(const std::string& text)
{
    KQCrypto::sha256Context context{};
    KQCrypto::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &context);
    return KQCrypto::encodeHex(context.digest, sizeof context.digest);
}

// The service signs its reply with the SHA-256 of the body it received.
std::string signatureOf(const std::string& reply)
{
    const size_t start = reply.find("<signature>");
    const size_t end = reply.find("</signature>");
    // A reply without both tags gives an empty string, which no SHA-256 text can equal, so the
    // comparison fails instead of substr throwing.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    // 11 is the length of "<signature>".
    return reply.substr(start + 11, end - start - 11);
}

// The sample catalogue as the fixture's service serves it, through its accounts.
class WebInstallerDataSampleCatalogueTest : public ::testing::Test
{
protected:
    std::string infoError;
    WebServiceInfo service = fixtureWebService(infoError);
    // Set before the catalogue objects start their threads, restored after they ended.
    EnvironmentGuard trustAnchor{"OV_TRUST_ANCHOR", service.caFile};
    EnvironmentGuard metadataHost{"OV_METADATA_HOST", service.host};

    void SetUp() override
    {
        ASSERT_TRUE(infoError.empty()) << infoError;
        if (service.catalogueDir.empty())
            GTEST_SKIP() << "the fixture serves no sample catalogue";
    }

    void TearDown() override
    {
        UserData::instance().username.clear();
        UserData::instance().pass.clear();
    }
};

} // namespace

TEST_F(WebInstallerDataSampleCatalogueTest, AccountsAndTheirResults)
{
    const std::string password = SampleCatalogue::demoPassword;
    struct Case
    {
        const char* what;
        std::string email;
        std::string pass;
        int result;
    };
    const Case cases[] = {
        {"no update", "no-update@kitloom.test", password, 0},
        {"optional update", "optional-update@kitloom.test", password, 7},
        {"mandatory update", "mandatory-update@kitloom.test", password, 6},
        {"incomplete reply", "incomplete@kitloom.test", password, 4},
        {"locked account", "locked@kitloom.test", password, 5},
        {"wrong password", SampleCatalogue::demoEmail, password + "x", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserData::instance().username = c.email;
        UserData::instance().pass = c.pass;
        WebInstallerData data(nullptr, nullptr);
        data.sendCredentials = true;
        EXPECT_EQ(c.result, data.getMetadata());
        // Percent-encoding leaves these addresses' letters, digits, "-" and "." alone.
        std::string email = c.email;
        email.replace(email.find('@'), 1, "%40");
        EXPECT_EQ(sha256Hex("username=" + email + "&password=" + c.pass + versionFields), signatureOf(data.replyText));
        if (c.result == 0 || c.result == 7) {
            EXPECT_FALSE(data.products.empty());
            EXPECT_EQ(data.downloadLocations.size(), data.fileInfoMaps.size());
            EXPECT_FALSE(data.metadataQueryRunning);
        }
        if (c.result == 5) {
            EXPECT_FALSE(data.messageLine1.empty());
        }
        if (c.result == 6) {
            EXPECT_FALSE(data.downloadLocations.empty());
        }
    }
}
