#include "catalogue/WebInstallerData.h"

#include "catalogue/UserData.h"
#include "tests/catalogue/SampleBundle.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/WebServiceFixture.h"
#include "webservice/TestRoutes.h"
#include "webservice/WebService.h"
#include "platform/foundation/SystemRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Ends every expected request body. The leading "&" stays even when no credentials come before it
// and this is the whole body.
const std::string versionFields = "&frameworkversion=5.2.0&version=1.4.0&buildnumber=23724&protocolversion=1.2.1";

std::string product(int id, const std::string& name, const std::vector<int>& formatIds)
{
    std::string formats;
    for (const int formatId : formatIds)
        formats += "<format><id>" + std::to_string(formatId) + "</id></format>";
    return "<product><id>" + std::to_string(id) + "</id><name>" + name
           + "</name>"
             "<subpluginlist><subplugin><alias>"
           + name
           + "</alias></subplugin></subpluginlist>"
             "<listimage><url></url><hash></hash></listimage><hidden>no</hidden><published>yes</published>"
             "<vendorId>3</vendorId><formatlist>"
           + formats + "</formatlist><icon></icon></product>";
}

// A catalogue reply of the form the service sends: `version` is the inner text of a version
// element, or empty for none.
std::string catalogueReply(const std::string& host, int locations, const std::string& version,
                           const std::string& state = "noERR", const std::string& error = "No error")
{
    std::string urls;
    for (int i = 0; i < locations; ++i) {
        urls += "<url><id>" + std::to_string(i) + "</id><name>L" + std::to_string(i) + "</name><host>https://" + host
                + "</host><folder>/loc" + std::to_string(i) + "/</folder></url>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta>\n\t<state>" + state + "</state>\n\t<data>\n\t<error>"
           + error + "</error>\n" + (version.empty() ? "" : "\t<version>" + version + "</version>\n") + "\t<urllist>"
           + urls + "</urllist>\n\t<productlist>" + product(10, "Alpha", {1, 2}) + product(11, "Beta", {1})
           + "</productlist>\n"
             "\t<vendorlist><vendor><id>3</id><name>Orvanta</name><icon></icon></vendor></vendorlist>\n"
             "\t<formatlist>"
             "<format><id>1</id><name>VST 3</name><alias>vst3</alias><icon></icon></format>"
             "<format><id>3</id><name>RTAS</name><alias>rtas</alias><icon></icon></format>"
             "<format><id>2</id><name>AAX DSP</name><alias>aaxdsp</alias><icon></icon></format>"
             "<format><id>4</id><name>TDM</name><alias>tdm</alias><icon></icon></format>"
             "</formatlist>\n\t</data>\n\t<signature>abc</signature>\n</meta>\n";
}

// Version 1.0 is the yardstick for the installed-status checks: a bundle with 0.9 is out of date,
// a status entry with 1.0 is not.
const std::string alphaList =
    R"([{"Package":"Alpha.vst3.mac64.ovpackage","Filenames":["Alpha.vst3"],"Version":"1.0","Size":10}])";
const std::string betaList =
    R"([{"Package":"Beta.vst3.mac64.ovpackage","Filenames":["Beta.vst3"],"Version":"2.0","Size":20}])";

// A metadata endpoint and download locations of this test's own, on the fixture's certificate:
// it keeps every body it receives and the progress value at every file-list request.
class WebInstallerDataMetadataServiceTest : public ::testing::Test
{
protected:
    std::string infoError;
    WebServiceInfo info = fixtureWebService(infoError);
    // The service's port is chosen before it starts: its threads run from then on, and the
    // variables must be set before any thread runs and restored after the last has ended.
    ReservedPort port;
    std::string host = "localhost:" + std::to_string(port.port());
    EnvironmentGuard trustAnchor{"OV_TRUST_ANCHOR", info.caFile};
    EnvironmentGuard metadataHost{"OV_METADATA_HOST", host};
    WebService service;
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::vector<std::string> contentTypes;
    std::vector<std::string> userAgents;
    std::vector<float> listProgress;
    std::string reply;
    // The metadata reply has no end.
    bool endless = false;
    std::map<std::string, std::string> lists;
    std::atomic<WebInstallerData*> watched{nullptr};

    void SetUp() override
    {
        ASSERT_TRUE(infoError.empty()) << infoError;
        ASSERT_NE(0, port.port()) << "no free loopback port";
        service.addRoute("POST", "/ov_installer_meta.html", [this](const WebRequest& request, WebReply& out) {
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(request.body);
            contentTypes.push_back(request.header("Content-Type"));
            userAgents.push_back(request.header("User-Agent"));
            if (endless) {
                replyWithoutEnd(out);
                return;
            }
            out.contentType = "text/html";
            out.body = reply;
        });
        service.addRoute("GET", "/loc*", [this](const WebRequest& request, WebReply& out) {
            std::lock_guard<std::mutex> lock(mutex);
            float progress = -1;
            if (WebInstallerData* data = watched.load())
                data->tryGetProgress(progress);
            listProgress.push_back(progress);
            const auto found = lists.find(request.path);
            if (found == lists.end()) {
                out.status = 404;
                out.contentType = "text/html";
                out.body = "<html><body>Not found</body></html>";
                return;
            }
            out.contentType = "application/json";
            out.body = found->second;
        });
        std::string error;
        ASSERT_TRUE(service.start(info.certificateFile, info.keyFile, port.port(), error)) << error;
        UserData::instance().username = "user@example.com";
        UserData::instance().pass = "secret";
    }

    void TearDown() override
    {
        service.stop();
        UserData::instance().username.clear();
        UserData::instance().pass.clear();
    }

    void serve(const std::string& text, std::map<std::string, std::string> fileLists = {})
    {
        // Replaces the reply and the lists together, so no request sees a mixture. Leaving out the
        // lists makes every file-list request a 404. The records of earlier requests are kept.
        std::lock_guard<std::mutex> lock(mutex);
        reply = text;
        lists = std::move(fileLists);
    }

    std::vector<std::string> receivedBodies()
    {
        // Hands out a copy, so the caller can look through it without holding the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        return bodies;
    }

    static float progressOf(WebInstallerData& data)
    {
        float value = -1;
        EXPECT_TRUE(data.tryGetProgress(value));
        return value;
    }
};

} // namespace

TEST_F(WebInstallerDataMetadataServiceTest, NoCredentialsSendsNothing)
{
    struct Case
    {
        const char* what;
        std::string username;
        std::string pass;
        bool sendCredentials;
    };
    // The stored user name and password are both required. The third row shows that turning off
    // the sending of credentials does not lift this.
    const Case cases[] = {
        {"no password", "user@example.com", "", true},
        {"no user name", "", "secret", true},
        {"not sending them", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserData::instance().username = c.username;
        UserData::instance().pass = c.pass;
        WebInstallerData data(nullptr, nullptr);
        data.sendCredentials = c.sendCredentials;
        // Formats, maps and progress are given old values first, to show that the call resets them
        // even though it returns before any request.
        data.formats.emplace_back(1, "VST 3", "vst3");
        data.fileInfoMaps.resize(1);
        data.setProgress(0.7f);
        EXPECT_EQ(9, data.getMetadata());
        EXPECT_TRUE(data.formats.empty());
        EXPECT_TRUE(data.fileInfoMaps.empty());
        EXPECT_EQ(0.0f, progressOf(data));
        // The flag reads true after this early return; the tests below find it false after a
        // complete run and after a failed last file list.
        EXPECT_TRUE(data.metadataQueryRunning);
    }
    EXPECT_TRUE(receivedBodies().empty());
}

TEST_F(WebInstallerDataMetadataServiceTest, SendsTheFormBodyByteForByte)
{
    serve(catalogueReply(host, 1, ""), {{"/loc0/fileinfo.json", alphaList}});
    struct Case
    {
        const char* what;
        std::string username;
        std::string pass;
        bool sendCredentials;
        std::string body;
    };
    // Letters, "-", "." and "_" pass unchanged, a blank becomes %20 and not "+", and "~" is
    // encoded too. The two UTF-8 bytes of one letter give two escapes. The limit applies to the
    // encoded value: 4092 letters and "@@" are 4094 bytes as typed, which would fit, but 4098 once
    // encoded. What is left is 4092 + 3 = 4095, so the second "%40" is gone.
    const Case cases[] = {
        {"without credentials", "user@example.com", "secret", false, versionFields},
        {"encoded", "A b@c-d.e_f", "p&=?+~ \xc3\xbc", true,
         "username=A%20b%40c-d.e_f&password=p%26%3D%3F%2B%7E%20%C3%BC" + versionFields},
        {"cut to 4,095 bytes", std::string(4092, 'a') + "@@", "x", true,
         "username=" + std::string(4092, 'a') + "%40" + "&password=x" + versionFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserData::instance().username = c.username;
        UserData::instance().pass = c.pass;
        WebInstallerData data(nullptr, nullptr);
        data.sendCredentials = c.sendCredentials;
        EXPECT_EQ(0, data.getMetadata());
        const std::vector<std::string> received = receivedBodies();
        ASSERT_FALSE(received.empty());
        // Bodies pile up over the cases, so the last one belongs to this call.
        EXPECT_EQ(c.body, received.back());
    }
    // Taken only after the loop: receivedBodies and the handlers lock the same mutex, which cannot
    // be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < contentTypes.size(); ++i) {
        EXPECT_EQ("application/x-www-form-urlencoded; charset=UTF-8", contentTypes[i]);
        EXPECT_EQ("OV/Online Inst", userAgents[i]);
    }
}

TEST_F(WebInstallerDataMetadataServiceTest, CompleteCatalogueWithThreeLocations)
{
    struct Case
    {
        const char* what;
        std::string version;
        int result;
    };
    // The request names version 1.4.0, so 1.5.0 is an update. Being optional, it changes the
    // result to 7 but not the work done, and every check below holds for both rows.
    const Case cases[] = {
        {"complete", "", 0},
        {"optional update", "<number>1.5.0</number><build>24000</build><optional>1</optional>", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(catalogueReply(host, 3, c.version),
              {{"/loc0/fileinfo.json", alphaList}, {"/loc1/fileinfo.json", "[]"}, {"/loc2/fileinfo.json", betaList}});
        // The first case leaves a status file behind. Without this the second would load that file
        // instead of scanning.
        std::filesystem::remove(WebInstallerData::getLocalJsonPath());
        makeBundle(systemRootPath("/Library/Audio/Plug-Ins/VST3/Alpha.vst3"), xmlInfoPlist("0.9"));
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The fixture lives through both cases, so the first one's three values have to go.
            listProgress.clear();
        }
        WebInstallerData data(nullptr, nullptr);
        data.sendCredentials = true;
        data.savedInstallationType = 1;
        watched = &data;
        const int result = data.getMetadata();
        // Reset before the checks, and above all before the object ends with this pass of the
        // loop.
        watched = nullptr;
        EXPECT_EQ(c.result, result);

        {
            std::lock_guard<std::mutex> lock(mutex);
            // Three requests for three locations mean that each list succeeded at the first
            // attempt, the empty "[]" included.
            ASSERT_EQ(3u, listProgress.size());
            // Fetching the lists covers the progress from 0.3 to 0.5 in equal steps. With three
            // locations a step is 0.2 / 3, so the requests see about 0.3, 0.367 and 0.433; the
            // value is raised after a list, not before it.
            EXPECT_FLOAT_EQ(0.3f, listProgress[0]);
            EXPECT_FLOAT_EQ(0.3f + 0.2f / 3, listProgress[1]);
            EXPECT_FLOAT_EQ(0.3f + 2 * (0.2f / 3), listProgress[2]);
        }
        EXPECT_EQ(1.0f, progressOf(data));
        EXPECT_FALSE(data.metadataQueryRunning);
        // The saved choice is taken over once the catalogue is complete; the stopping replies
        // further down leave it at 0.
        EXPECT_EQ(1, data.installationType);
        EXPECT_TRUE(data.atLeastTwoLocations);
        EXPECT_TRUE(data.atLeastThreeLocations);
        ASSERT_EQ(3u, data.fileInfoMaps.size());
        ASSERT_EQ(2u, data.formats.size());
        EXPECT_STREQ("vst3", data.formats[0].key);
        EXPECT_STREQ("aaxdsp", data.formats[1].key);
        ASSERT_EQ(2u, data.products.size());
        const Product& alpha = data.products[0];
        const Product& beta = data.products[1];
        EXPECT_STREQ("Alpha", alpha.name);
        EXPECT_EQ(&data.downloadLocations[0], alpha.downloadLocation);
        // Beta is listed at the third location only. The empty list in between must keep its
        // place, or the index would point to the wrong location.
        EXPECT_EQ(&data.downloadLocations[2], beta.downloadLocation);
        // Alpha names the formats 1 and 2, and 2 is the one with the alias aaxdsp; Beta names
        // format 1 alone.
        EXPECT_TRUE(alpha.hasAaxDsp);
        EXPECT_FALSE(beta.hasAaxDsp);
        // No status file yet: the scan found the installed bundle and started the file.
        ASSERT_EQ(1u, alpha.installed.count(17));
        EXPECT_TRUE(alpha.installed.at(17).updateAvailable);
        EXPECT_EQ("0.9", alpha.installed.at(17).installedVersion);
        EXPECT_TRUE(std::filesystem::exists(WebInstallerData::getLocalJsonPath()));
        if (c.result == 7) {
            EXPECT_EQ("1.5.0", data.latestVersion);
            EXPECT_EQ(1, data.latestOptional);
        }
    }
}

TEST_F(WebInstallerDataMetadataServiceTest, AnExistingStatusFileIsLoadedInsteadOfScanning)
{
    serve(catalogueReply(host, 1, ""), {{"/loc0/fileinfo.json", alphaList}});
    // The folder may not exist yet, and opening the file would then fail without a word.
    std::filesystem::create_directories(std::filesystem::path(WebInstallerData::getLocalJsonPath()).parent_path());
    std::ofstream(WebInstallerData::getLocalJsonPath())
        << R"([{"Filename":"/gone/Alpha.vst3","LastModified":1,"Package":"Alpha.vst3.mac64.ovpackage","Size":0,"Version":"1.0"}])";
    // The status file and the disk are made to disagree. A scan would report this bundle's own
    // path and, with 0.5 against 1.0, an update. The path and version checked below can come only
    // from the status file.
    makeBundle(systemRootPath("/Library/Audio/Plug-Ins/VST3/Alpha.vst3"), xmlInfoPlist("0.5"));
    WebInstallerData data(nullptr, nullptr);
    EXPECT_EQ(0, data.getMetadata());
    ASSERT_EQ(1u, data.products.size());
    ASSERT_EQ(1u, data.products[0].installed.count(17));
    EXPECT_EQ("/gone/Alpha.vst3", data.products[0].installed.at(17).installedPath);
    EXPECT_FALSE(data.products[0].installed.at(17).updateAvailable);
}

TEST_F(WebInstallerDataMetadataServiceTest, FailedFileLists)
{
    // Only the outcome of the last location counts.
    serve(catalogueReply(host, 3, ""), {{"/loc0/fileinfo.json", alphaList}, {"/loc2/fileinfo.json", betaList}});
    {
        WebInstallerData data(nullptr, nullptr);
        EXPECT_EQ(0, data.getMetadata());
        ASSERT_EQ(3u, data.fileInfoMaps.size());
        // The failed location keeps an empty map at its own index, so the third list still belongs
        // to the third location.
        EXPECT_TRUE(data.fileInfoMaps[1].empty());
        EXPECT_EQ(2u, data.products.size());
    }
    serve(catalogueReply(host, 3, ""), {{"/loc0/fileinfo.json", alphaList}, {"/loc1/fileinfo.json", betaList}});
    {
        WebInstallerData data(nullptr, nullptr);
        // The same catalogue, but now the last list is the missing one, and that alone turns the
        // result into 1.
        EXPECT_EQ(1, data.getMetadata());
        EXPECT_EQ(1.0f, progressOf(data));
        // Products point into downloadLocations, so the two are emptied together. Formats and the
        // fetched maps are left as they are.
        EXPECT_TRUE(data.downloadLocations.empty());
        EXPECT_TRUE(data.products.empty());
        EXPECT_TRUE(data.vendors.empty());
        EXPECT_EQ(2u, data.formats.size());
        EXPECT_EQ(3u, data.fileInfoMaps.size());
        EXPECT_FALSE(data.fileInfoMaps[0].empty());
        EXPECT_FALSE(data.metadataQueryRunning);
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Three attempts for each failing list, one for each good one.
    EXPECT_EQ(10u, listProgress.size());
}

TEST_F(WebInstallerDataMetadataServiceTest, RepliesThatStopTheFetch)
{
    const std::string good = catalogueReply(host, 2, "");
    struct Case
    {
        const char* what;
        std::string reply;
        int result;
        float progress;
        size_t locations;
    };
    const Case cases[] = {
        {"broken off", good.substr(0, good.size() / 2), 4, 0.3f, 0},
        {"an error page", "<html><body>Internal error</body></html>", 4, 0.3f, 0},
        {"no location", catalogueReply(host, 0, ""), 4, 0.3f, 0},
        {"server error", catalogueReply(host, 2, "", "ERR", "Wrong password for this account"), 5, 1.0f, 0},
        {"update required", catalogueReply(host, 2, "<number>1.5.0</number><build>24000</build><optional>0</optional>"),
         6, 0.3f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.reply, {{"/loc0/fileinfo.json", alphaList}, {"/loc1/fileinfo.json", betaList}});
        WebInstallerData data(nullptr, nullptr);
        data.savedInstallationType = 2;
        EXPECT_EQ(c.result, data.getMetadata());
        EXPECT_FLOAT_EQ(c.progress, progressOf(data));
        EXPECT_EQ(c.locations, data.downloadLocations.size());
        EXPECT_TRUE(data.metadataQueryRunning);
        EXPECT_EQ(0, data.installationType);
        EXPECT_TRUE(data.fileInfoMaps.empty());
        if (c.result == 5) {
            EXPECT_EQ("Wrong password", data.messageLine1);
            EXPECT_EQ("for this account", data.messageLine2);
        }
        if (c.result == 6) {
            EXPECT_EQ("1.5.0", data.latestVersion);
            EXPECT_TRUE(data.products.empty());
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(listProgress.empty());
}

TEST_F(WebInstallerDataMetadataServiceTest, AReplyWithoutEndFailsAsABrokenConnection)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        endless = true;
    }
    WebInstallerData data(nullptr, nullptr);
    data.sendCredentials = true;
    EXPECT_EQ(WebInstallerData::metadataNetworkFailure, data.getMetadata());
    EXPECT_EQ(1.0f, progressOf(data));
    EXPECT_TRUE(data.replyText.empty());
    EXPECT_EQ(1u, receivedBodies().size());
}

TEST_F(WebInstallerDataMetadataServiceTest, ServerDown)
{
    // The teardown stops the service once more, so stop has to accept a second call.
    service.stop();
    WebInstallerData data(nullptr, nullptr);
    data.sendCredentials = true;
    EXPECT_EQ(1, data.getMetadata());
    EXPECT_EQ(1.0f, progressOf(data));
    EXPECT_TRUE(data.products.empty());
    EXPECT_TRUE(data.replyText.empty());
    // Result 1 also stands for a failed last file list, but there the flag is false.
    EXPECT_TRUE(data.metadataQueryRunning);
}

TEST(WebInstallerDataMetadataTest, FilterRemovesWithdrawnFormatsByPrefix)
{
    WebInstallerData data(nullptr, nullptr);
    for (const char* key :
         {"rtas", "vst3", "tdm", "audiosuite", "venue32x", "venueaax", "zz_unknown1", "RTAS", "aaxdsp"})
        data.formats.emplace_back(static_cast<int32_t>(data.formats.size()), key, key);
    data.filter();
    std::vector<std::string> kept;
    for (const Format& format : data.formats)
        kept.push_back(format.key);
    EXPECT_EQ((std::vector<std::string>{"vst3", "venueaax", "RTAS", "aaxdsp"}), kept);
}
