/*
 * Sends HTTPS requests to a service that serves the sample catalogue and compares the replies with
 * the same catalogue.json, read separately. A test calls start first, which adds the routes and
 * opens a free port, and then uses postMetadata for sign-ins or client and get for files and
 * pages. Metadata replies are searched as text rather than parsed, so line breaks and the order of
 * elements are part of what is checked. The last test talks to the shared fixture service instead
 * and never calls start.
 */
#include "webservice/CatalogueRoutes.h"

#include "webservice/CatalogueConfig.h"
#include "webservice/WebService.h"
#include "base/KQCrypto.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WebServiceFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using nlohmann::json;

const std::string catalogueFolder = KQ_SAMPLE_CATALOGUE;
// Begins with an ampersand so that it can follow the credentials. Sent alone, it makes a request
// without any.
const std::string clientFields = "&frameworkversion=5.2.0&version=1.4.0&buildnumber=23724&protocolversion=1.2.1";
const std::string demoPassword = "kitloom-demo";

// Both values must already be percent-encoded, since they are pasted in as they are. A plain & in
// a password would begin a new field.
std::string signInBody(const std::string& encodedEmail, const std::string& encodedPassword)
{
    return "username=" + encodedEmail + "&password=" + encodedPassword + clientFields;
}

json readCatalogue()
{
    // Read afresh by each test, so a test may change its copy. Invalid JSON throws and fails the
    // test.
    std::ifstream file(catalogueFolder + "/catalogue.json");
    return json::parse(file);
}

// The text of the first element `name` in `xml`; empty when there is none.
std::string elementText(const std::string& xml, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const size_t start = xml.find(open);
    if (start == std::string::npos)
        return {};
    const size_t end = xml.find("</" + name + ">", start);
    // For "<a>xy</a>" start is 0, the tag is 3 long and end is 5, which leaves 5 - 0 - 3 = 2
    // characters. Without a closing tag the length becomes huge, and substr stops at the end of
    // the text.
    return xml.substr(start + open.size(), end - start - open.size());
}

// Gives the 16 digest bytes as hex text, the form in which the catalogue lists image hashes.
std::string md5Hex(const std::string& bytes)
{
    KQCrypto::md5Context context;
    KQCrypto::md5(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &context);
    return KQCrypto::encodeHex(context.digest, sizeof context.digest);
}

// The bytes are viewed in place as a package, with the length passed along, because the package
// does not end at a zero byte like a C string.
bool verified(const std::string& bytes)
{
    return KQWIDataHelper::verifyPackage(reinterpret_cast<const KQPackage*>(bytes.data()), bytes.size());
}

class CatalogueRoutesTest : public ::testing::Test
{
protected:
    WebServiceInfo fixture;
    // A scratch root and HOME, set before the service starts its threads and restored after
    // they ended.
    TempRoot root;
    // Before the service, which logs from its threads until it is destroyed.
    std::vector<std::string> log;
    // The service's threads append to the log under this lock, so a test must hold it while
    // reading.
    std::mutex logMutex;
    WebService service;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(readWebServiceInfo(fixture, error)) << error;
        // Set before any test calls start, so no request can be missed by the log.
        service.setLog([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        });
    }

    // Not part of SetUp, because the tests choose different announcements and some need no service
    // of their own.
    void start(const std::string& announcement = "")
    {
        std::string error;
        ASSERT_TRUE(addCatalogueRoutes(service, catalogueFolder, announcement, error)) << error;
        // Port 0 lets the system choose a free port, so tests can run side by side. host and
        // client ask the service for the number, which means they are of use only after start.
        ASSERT_TRUE(service.start(fixture.certificateFile, fixture.keyFile, 0, error)) << error;
    }

    std::string host() const { return "localhost:" + std::to_string(service.port()); }

    // A port of 0 stands for this test's own service; the shared fixture is reached by passing its
    // port.
    std::unique_ptr<httplib::SSLClient> client(int port = 0)
    {
        auto https = std::make_unique<httplib::SSLClient>("localhost", port == 0 ? service.port() : port);
        https->set_ca_cert_path(fixture.caFile.c_str());
        // The certificate is checked against the fixture's CA, so a service that presented another
        // one would give no reply at all.
        https->enable_server_certificate_verification(true);
        https->set_read_timeout(10, 0);
        return https;
    }

    std::string postMetadata(const std::string& body, int port = 0)
    {
        auto result =
            client(port)->Post("/ov_installer_meta.html", body, "application/x-www-form-urlencoded; charset=UTF-8");
        if (!result)
            return "no reply";
        // A refused sign-in also has status 200; the refusal is told in the body's state and error
        // elements.
        EXPECT_EQ(200, result->status);
        return result->body;
    }

    // Takes the client from the caller, so that one client serves many requests. A missing reply
    // is recorded as a failure and gives an empty body.
    std::string get(httplib::SSLClient& https, const std::string& path, int expectedStatus = 200)
    {
        auto result = https.Get(path);
        if (!result) {
            ADD_FAILURE() << "no reply for " << path;
            return {};
        }
        EXPECT_EQ(expectedStatus, result->status) << path;
        return result->body;
    }
};

TEST_F(CatalogueRoutesTest, MetadataRepliesFollowTheAccount)
{
    start();
    const json catalogue = readCatalogue();
    // The expected texts come from the catalogue itself, so rewording them there does not break
    // the test.
    const std::string wrong = catalogue["messages"]["wrongPassword"];
    const std::string missing = catalogue["messages"]["noCredentials"];

    struct Case
    {
        const char* what;
        std::string body;
        std::string state;
        std::string version; // the <optional> value, "" for no announcement
        bool vendors;        // the reply holds a vendor list
        std::string error;
    };
    const Case cases[] = {
        {"demo", signInBody("demo%40kitloom.test", demoPassword), "noERR", "", true, ""},
        {"address in other letter case", signInBody("DEMO%40Kitloom.Test", demoPassword), "noERR", "", true, ""},
        {"encoded blank, at-sign and special characters",
         signInBody("tester%20one%40kitloom.test", "p%26ss%3Dw0rd%20%2B%25"), "noERR", "", true, ""},
        {"optional update", signInBody("optional-update%40kitloom.test", demoPassword), "noERR", "1", true, ""},
        {"mandatory update", signInBody("mandatory-update%40kitloom.test", demoPassword), "noERR", "0", true, ""},
        {"incomplete reply", signInBody("incomplete%40kitloom.test", demoPassword), "noERR", "", false, ""},
        {"locked account", signInBody("locked%40kitloom.test", demoPassword), "ERR", "", false,
         "This account is locked. Please contact the Orvanta support team."},
        {"wrong password", signInBody("demo%40kitloom.test", "kitloom-dem"), "ERR", "", false, wrong},
        {"password of another account", signInBody("tester%20one%40kitloom.test", demoPassword), "ERR", "", false,
         wrong},
        {"unknown address", signInBody("nobody%40kitloom.test", demoPassword), "ERR", "", false, wrong},
        {"no credentials", clientFields, "ERR", "", false, missing},
        {"empty password", signInBody("demo%40kitloom.test", ""), "ERR", "", false, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply = postMetadata(c.body);
        // A position of 0 means that the reply begins with this text. Just 80 characters are
        // printed on failure, since a reply holds the whole catalogue.
        EXPECT_EQ(0u, reply.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta>\n<state>")) << reply.substr(0, 80);
        EXPECT_EQ(c.state, elementText(reply, "state"));
        EXPECT_EQ(c.error, elementText(reply, "error"));
        EXPECT_EQ(c.version, elementText(reply, "optional"));
        // Both sides are true or false, so the version block must be there with an announcement
        // and absent without one.
        EXPECT_EQ(!c.version.empty(),
                  reply.find("<version>\n<number>1.5.0</number>\n<build>24101</build>\n") != std::string::npos);
        // Checked apart from the product list, because the incomplete reply has state noERR and
        // products but no vendors.
        EXPECT_EQ(c.vendors, reply.find("<vendorlist>") != std::string::npos);
        EXPECT_EQ(c.state == "noERR", reply.find("<productlist>") != std::string::npos);
        // The signature is the digest of the body as the service received it.
        EXPECT_EQ(CatalogueConfig::passwordDigest("", c.body), elementText(reply, "signature"));
    }
}

TEST_F(CatalogueRoutesTest, CatalogueReplyHoldsEveryRecordInReadingOrder)
{
    start();
    const json catalogue = readCatalogue();
    const std::string reply = postMetadata(signInBody("demo%40kitloom.test", demoPassword));

    // No blank or tab may stand between elements, and each record's elements keep their order.
    EXPECT_EQ(std::string::npos, reply.find("> <"));
    EXPECT_EQ(std::string::npos, reply.find('\t'));
    // Each entry joins the end of one section to the start of the next, so nothing can stand
    // between them unnoticed.
    const char* dataOrder[] = {"<data>\n<error></error>\n<urllist>", "</urllist>\n<productlist>",
                               "</productlist>\n<bundlelist>",       "</bundlelist>\n<vendorlist>",
                               "</vendorlist>\n<formatlist>",        "</formatlist>\n</data>\n<signature>"};
    size_t position = 0;
    for (const char* step : dataOrder) {
        SCOPED_TRACE(step);
        // The search goes on from the last mark, so a section that comes too early is not found.
        const size_t found = reply.find(step, position);
        ASSERT_NE(std::string::npos, found);
        position = found;
    }
    // The host is the service's own address with the port chosen at start, so it cannot be a fixed
    // text.
    EXPECT_NE(
        std::string::npos,
        reply.find("<url>\n<id>0</id>\n<name>Release</name>\n<host>" + host()
                   + "</host>\n<folder>/downloads/release/</folder>\n</url>\n<url>\n<id>1</id>\n<name>Beta</name>"));
    EXPECT_NE(
        std::string::npos,
        reply.find("<product>\n<id>9</id>\n<name>Channel Strip</name>\n<subpluginlist>\n<subplugin>\n<alias>"
                   "ChannelStrip</alias>\n</subplugin>\n<subplugin>\n<alias>ChannelStrip_mixer</alias>\n</subplugin>\n"
                   "</subpluginlist>\n<listdescription>"));
    EXPECT_NE(std::string::npos,
              reply.find("<hidden>false</hidden>\n<published>true</published>\n<vendorId>1</vendorId>\n"
                         "<formatlist>\n<format>\n<id>1</id>\n</format>\n"));
    EXPECT_NE(std::string::npos, reply.find("<format>\n<id>7</id>\n<name>AAX Native</name>\n<alias>aaxnative</alias>\n"
                                            "<icon></icon>\n</format>"));
    // Texts travel with entities that the client decodes before it parses.
    EXPECT_NE(std::string::npos, reply.find("<name>Zip &amp; Zap</name>"));
    EXPECT_NE(std::string::npos, reply.find("<name>Max&#39;s Lab</name>"));
    EXPECT_NE(std::string::npos, reply.find("<hash>NULL</hash>"));
    // The blank stays as it is in the reply; encoding it is left to whoever requests the image.
    EXPECT_NE(std::string::npos, reply.find("<url>/images/Space Echo.png</url>"));

    // Counts how often the mark occurs, going on one character after each hit.
    auto count = [](const std::string& text, const std::string& mark) {
        size_t n = 0;
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
            ++n;
        return n;
    };
    // Products are counted inside their own list only, so that a product element elsewhere in the
    // reply cannot add to the number.
    const std::string productList = elementText(reply, "productlist");
    // The id belongs to the mark because a bare url element is also used for image addresses, as
    // seen above.
    EXPECT_EQ(catalogue["locations"].size(), count(reply, "<url>\n<id>"));
    EXPECT_EQ(catalogue["products"].size(), count(productList, "<product>"));
    EXPECT_EQ(catalogue["vendors"].size(), count(reply, "<vendor>"));
    EXPECT_EQ(catalogue["bundles"].size(), count(reply, "<bundle>"));
}

// The option fills in for accounts without a setting of their own: demo changes from no
// announcement to "1", while no-update and mandatory-update keep theirs.
TEST_F(CatalogueRoutesTest, AnnouncementOptionSwitchesAccountsWithoutTheirOwn)
{
    start("optional");
    struct Case
    {
        const char* account;
        std::string optional;
    };
    const Case cases[] = {{"demo", "1"}, {"no-update", ""}, {"mandatory-update", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const std::string reply = postMetadata(signInBody(std::string(c.account) + "%40kitloom.test", demoPassword));
        EXPECT_EQ("noERR", elementText(reply, "state"));
        EXPECT_EQ(c.optional, elementText(reply, "optional"));
    }
}

TEST_F(CatalogueRoutesTest, RefusesUnreadableCataloguesAndUnknownAnnouncements)
{
    const std::string broken = root.path() + "/broken";
    std::filesystem::create_directories(broken);
    json catalogue = readCatalogue();
    // A name that would close its own element early is refused when the catalogue is loaded,
    // although a plain ampersand in a name is accepted and escaped.
    catalogue["products"][0]["name"] = "A </name> B";
    std::ofstream(broken + "/catalogue.json") << catalogue.dump();
    const std::string notJson = root.path() + "/notjson";
    std::filesystem::create_directories(notJson);
    // Cut off in the middle of an array, so parsing fails.
    std::ofstream(notJson + "/catalogue.json") << "{\"accounts\": [";

    struct Case
    {
        const char* what;
        std::string folder;
        std::string announcement;
    };
    const Case cases[] = {{"missing folder", root.path() + "/none", ""},
                          {"markup in a name", broken, ""},
                          {"not JSON", notJson, ""},
                          {"unknown announcement", catalogueFolder, "sometimes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new service for each row, so that nothing an earlier row registered can influence the
        // next. It is never started, because the refusal comes while adding the routes.
        WebService other;
        std::string error;
        EXPECT_FALSE(addCatalogueRoutes(other, c.folder, c.announcement, error));
        // A refusal must also give a reason in the error text.
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(CatalogueRoutesTest, FileListsNameEveryPackageWithItsSizeAndVersion)
{
    start();
    const json catalogue = readCatalogue();
    auto https = client();
    // Collected over all locations and compared with the products at the end.
    std::set<std::string> offeredBaseNames;
    for (const json& location : catalogue["locations"]) {
        const std::string folder = location["folder"];
        SCOPED_TRACE(folder);
        const json list = json::parse(get(*https, folder + "fileinfo.json"));
        // Both forms are accepted. Iterating over a JSON object gives its values, so the loop
        // below handles either.
        ASSERT_TRUE(list.is_array() || list.is_object());
        // An empty list would pass the loop below without checking anything.
        ASSERT_FALSE(list.empty());
        for (const json& entry : list) {
            const std::string package = entry["Package"];
            SCOPED_TRACE(package);
            // Cuts at the first dot or at "_manual", whichever comes first: "Name.vst3.mac64" and
            // "Name_manual.pdf" both give "Name". A mark that is absent counts as npos, the
            // largest value, so the other one wins.
            offeredBaseNames.insert(package.substr(0, std::min(package.find('.'), package.find("_manual"))));
            auto result = https->Get(folder + package);
            ASSERT_TRUE(result);
            ASSERT_EQ(200, result->status);
            // The listed size, the body and the Content-Length header must all agree.
            EXPECT_EQ(entry["Size"].get<uint64_t>(), result->body.size());
            EXPECT_EQ(std::to_string(result->body.size()), result->get_header_value("Content-Length"));
            ASSERT_TRUE(verified(result->body))
                << KQWIDataHelper::lastErrorStr1 << "; " << KQWIDataHelper::lastErrorStr2;

            // What the package installs carries the listed version in its Info.plist.
            const std::string target = root.path() + "/install/" + std::to_string(offeredBaseNames.size());
            std::filesystem::create_directories(target);
            ASSERT_TRUE(KQWIDataHelper::installPackage(reinterpret_cast<const KQPackage*>(result->body.data()),
                                                       result->body.size(), target));
            // Entries without file names or a version have nothing to compare, but they have been
            // verified and installed by now.
            if (!entry.contains("Filenames") || !entry.contains("Version"))
                continue;
            for (const json& name : entry["Filenames"]) {
                const std::string plist = target + "/" + name.get<std::string>() + "/Contents/Info.plist";
                // Not everything a package installs is a bundle with an Info.plist.
                if (!std::filesystem::exists(plist))
                    continue;
                std::stringstream text;
                text << std::ifstream(plist).rdbuf();
                EXPECT_NE(std::string::npos, text.str().find("<key>CFBundleShortVersionString</key>\n\t<string>"
                                                             + entry["Version"].get<std::string>() + "</string>"));
            }
        }
    }
    // Every product but the retired one is offered somewhere.
    for (const json& product : catalogue["products"]) {
        const std::string key = product["aliases"][0];
        SCOPED_TRACE(key);
        // Works in both directions: a product that is missing fails, and so does the retired one
        // if it is offered. The first alias has to equal the base name of the package files.
        EXPECT_EQ(key != "RetiredTape", offeredBaseNames.count(key) == 1);
    }
}

TEST_F(CatalogueRoutesTest, UpdatePackageInstallsTheAnnouncedApplication)
{
    start();
    const json catalogue = readCatalogue();
    auto https = client();
    // The update package is expected in the last location of the catalogue.
    const std::string folder = catalogue["locations"].back()["folder"];
    const std::string package = get(*https, folder + "ov-kitloom.custom.mac.ovpackage");
    ASSERT_TRUE(verified(package));
    // c_str ends at the first zero byte, so only the text at the front of the package is searched,
    // not the binary data behind it.
    EXPECT_EQ(std::string::npos, std::string(package.c_str()).find("<?xml version=\"1.0\"?>"));
    // Installed into the root itself, so the application's folder lies directly below it.
    ASSERT_TRUE(KQWIDataHelper::installPackage(reinterpret_cast<const KQPackage*>(package.data()), package.size(),
                                               root.path() + "/"));
    std::stringstream plist;
    plist << std::ifstream(root.path() + "/OV-Kitloom.app/Contents/Info.plist").rdbuf();
    // The installed version must equal the announced one, or the application would go on offering
    // the same update.
    EXPECT_NE(std::string::npos,
              plist.str().find("<string>" + catalogue["update"]["number"].get<std::string>() + "</string>"));
    EXPECT_TRUE(std::filesystem::exists(root.path() + "/OV-Kitloom.app/Contents/MacOS/OV-Kitloom"));
}

TEST_F(CatalogueRoutesTest, ImagesMatchTheirDigests)
{
    start();
    const json catalogue = readCatalogue();
    auto https = client();
    // The eight bytes with which every PNG file begins.
    const std::string pngMagic = "\x89PNG\r\n\x1a\n";
    for (const json& product : catalogue["products"]) {
        std::string url = product["imageUrl"];
        // A product may have no image.
        if (url.empty())
            continue;
        SCOPED_TRACE(url);
        // The image loader sends blanks as %20.
        for (size_t at = url.find(' '); at != std::string::npos; at = url.find(' '))
            url.replace(at, 1, "%20");
        const std::string image = get(*https, url);
        EXPECT_EQ(0u, image.find(pngMagic));
        const std::string hash = product["imageHash"];
        // The text NULL stands for an unknown digest; such an image is still fetched and its first
        // bytes are checked.
        if (hash != "NULL") {
            EXPECT_EQ(hash, md5Hex(image));
        }
    }
    for (const json& bundle : catalogue["bundles"]) {
        SCOPED_TRACE(bundle["alias"].get<std::string>());
        // Bundles name their image without a leading slash, so it is added here.
        EXPECT_EQ(0u, get(*https, "/" + bundle["image"].get<std::string>()).find(pngMagic));
    }
}

TEST_F(CatalogueRoutesTest, ServesTheWebSitePagesTheApplicationLinksTo)
{
    start();
    auto https = client();
    struct Case
    {
        std::string path;
        std::string title;
    };
    // The titles are compared as they stand in the HTML, so the ampersand is written as an entity.
    const Case cases[] = {{"/", "Orvanta"},
                          {"/register", "Register for a Free Account"},
                          {"/forgotpassword", "Forgot Password?"},
                          {"/en/support.html", "Support"},
                          {"/en/myplugins.html", "My Account"},
                          {"/en/kitloom.html", "Orvanta Kitloom"},
                          {"/en/products/ZipZap.html", "Zip &amp; Zap"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = https->Get(c.path);
        ASSERT_TRUE(result);
        EXPECT_EQ(200, result->status);
        // Only the beginning is compared, so a charset may follow the type.
        EXPECT_EQ(0u, result->get_header_value("Content-Type").find("text/html"));
        EXPECT_NE(std::string::npos, result->body.find("<title>" + c.title + "</title>"));
    }
    get(*https, "/en/products/NoSuchProduct.html", 404);
}

TEST_F(CatalogueRoutesTest, CredentialsNeverReachTheLog)
{
    start();
    postMetadata(signInBody("demo%40kitloom.test", demoPassword));
    postMetadata(signInBody("tester%20one%40kitloom.test", "p%26ss%3Dw0rd%20%2B%25"));
    // A refused password must stay out of the log just like an accepted one.
    postMetadata(signInBody("demo%40kitloom.test", "a-wrong-secret"));
    std::lock_guard<std::mutex> lock(logMutex);
    // One line for each request and no others.
    ASSERT_EQ(3u, log.size());
    for (const std::string& line : log) {
        SCOPED_TRACE(line);
        EXPECT_NE(std::string::npos, line.find(" POST /ov_installer_meta.html 200 "));
        // Covers the encoded and the decoded form of the special password, and "demo" and "tester"
        // as parts of the addresses.
        for (const char* secret : {"kitloom-demo", "a-wrong-secret", "p%26ss", "p&ss", "demo", "tester"})
            EXPECT_EQ(std::string::npos, line.find(secret)) << secret;
    }
}

// The shared fixture serves the sample catalogue for everyone's end-to-end tests.
TEST_F(CatalogueRoutesTest, FixtureServesTheSampleCatalogue)
{
    ASSERT_FALSE(fixture.catalogueDir.empty()) << "the fixture runs without the sample catalogue";
    // The process number makes this password differ from run to run, so a hit in the shared log
    // file could only come from this test.
    const std::string secret = "fixture-check-" + std::to_string(::getpid());
    // The fixture's port is passed, so the request goes to the shared service and not to this
    // test's own, which is not started.
    const std::string reply = postMetadata(signInBody("demo%40kitloom.test", demoPassword), fixture.port);
    EXPECT_EQ("noERR", elementText(reply, "state"));
    EXPECT_NE(std::string::npos, reply.find("<host>" + fixture.host + "</host>"));
    // The wrong password must be refused, which also shows that it reached the service before the
    // log is searched for it.
    EXPECT_EQ("ERR", elementText(postMetadata(signInBody("demo%40kitloom.test", secret), fixture.port), "state"));

    std::stringstream text;
    text << std::ifstream(fixture.logFile).rdbuf();
    EXPECT_NE(std::string::npos, text.str().find(" POST /ov_installer_meta.html 200 "));
    EXPECT_EQ(std::string::npos, text.str().find(secret));
    EXPECT_EQ(std::string::npos, text.str().find(demoPassword));
}

} // namespace
