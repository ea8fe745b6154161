#include "catalogue/WebInstallerData.h"

#include "catalogue/RecordTextInternal.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/WebServiceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// File lists served by the stand-in web service from a folder of this test's own.
class WebInstallerDataFetchTest : public ::testing::Test
{
protected:
    std::string infoError;
    WebServiceInfo service = fixtureWebService(infoError);
    // Set before the transfers start their threads, restored after they ended.
    EnvironmentGuard trustAnchor{"OV_TRUST_ANCHOR", service.caFile};
    std::string folder;

    void SetUp() override
    {
        ASSERT_TRUE(infoError.empty()) << infoError;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = "/catalogue-" + std::string(test->name()) + "-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(service.filesDir + folder);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(service.filesDir + folder, ignored);
    }

    void serveList(const std::string& json)
    {
        std::ofstream(service.filesDir + folder + "fileinfo.json", std::ios::binary) << json;
    }

    DownloadLocation location(const std::string& locationFolder) const
    {
        DownloadLocation result;
        result.id = 0;
        copyCut(result.host, service.host);
        copyCut(result.folder, locationFolder);
        return result;
    }

    size_t requestsFor(const std::string& target) const
    {
        // The blanks around the target make it match as a whole, so a request for
        // "missing/fileinfo.json" is not counted for the list one folder higher.
        std::ifstream log(service.logFile);
        size_t count = 0;
        for (std::string line; std::getline(log, line);)
            count += line.find(" GET " + target + " ") != std::string::npos;
        return count;
    }
};

} // namespace

TEST_F(WebInstallerDataFetchTest, AppendsTheListOfEachLocationInOrder)
{
    serveList(R"([{"Package":"Alpha.vst3.mac64.ovpackage","Size":100,"Version":"1.0"}])");
    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations = {location(folder), location(folder + "missing/")};

    EXPECT_TRUE(data.fetchFileList(0));
    ASSERT_EQ(1u, data.fileInfoMaps.size());
    EXPECT_EQ(100u, data.fileInfoMaps[0].at("Alpha").at("Alpha.vst3.mac64.ovpackage").Size);

    // The service answers a missing file with an HTML page: not JSON, three attempts, empty list.
    EXPECT_FALSE(data.fetchFileList(1));
    ASSERT_EQ(2u, data.fileInfoMaps.size());
    EXPECT_TRUE(data.fileInfoMaps[1].empty());
    EXPECT_EQ(3u, requestsFor(folder + "missing/fileinfo.json"));
    EXPECT_EQ(1u, requestsFor(folder + "fileinfo.json"));

    // There is no location with index 2; the call fails but still adds its empty map.
    EXPECT_FALSE(data.fetchFileList(2));
    EXPECT_EQ(3u, data.fileInfoMaps.size());
}

TEST_F(WebInstallerDataFetchTest, ABrokenOffOrEmptyReplyIsAFailedAttempt)
{
    serveList("");
    // The service shares its log with every run of every test: the route names this run.
    const std::string broken = "/test/broken?size=4000&run=" + folder + "&list=";
    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations = {location(folder), location(broken)};
    EXPECT_FALSE(data.fetchFileList(0));
    EXPECT_FALSE(data.fetchFileList(1));
    EXPECT_EQ(2u, data.fileInfoMaps.size());
    EXPECT_EQ(3u, requestsFor(folder + "fileinfo.json"));
    EXPECT_EQ(3u, requestsFor(broken + "fileinfo.json"));
}

TEST_F(WebInstallerDataFetchTest, AnEmptyJsonListIsASuccess)
{
    serveList("[]");
    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations = {location(folder)};
    // Success means that the reply was parsed, not that it held packages: "[]" passes at once,
    // while the empty reply above uses up three attempts.
    EXPECT_TRUE(data.fetchFileList(0));
    ASSERT_EQ(1u, data.fileInfoMaps.size());
    EXPECT_TRUE(data.fileInfoMaps[0].empty());
}

TEST_F(WebInstallerDataFetchTest, AListWithoutEndIsAFailedAttempt)
{
    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations = {location("/test/endless" + folder)};
    EXPECT_FALSE(data.fetchFileList(0));
    ASSERT_EQ(1u, data.fileInfoMaps.size());
    EXPECT_TRUE(data.fileInfoMaps[0].empty());
}
