#include "webservice/WebService.h"

#include "tests/support/WebServiceFixture.h"
#include "webservice/TestRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

class WebServiceTest : public ::testing::Test
{
protected:
    WebServiceInfo fixture;
    WebService service;
    std::string folder;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(readWebServiceInfo(fixture, error)) << error;
        // The process id keeps test processes that share filesDir out of each other's folders.
        folder = fixture.filesDir + "/webservice-test-" + std::to_string(getpid());
        std::filesystem::create_directories(folder + "/public/sub");
        std::ofstream(folder + "/public/sub/file.txt") << "served text";
        std::ofstream(folder + "/secret.txt") << "outside the folder";
        // The link has an innocent path below public, so a check of the request path alone would
        // not stop it.
        std::filesystem::create_symlink(folder + "/secret.txt", folder + "/public/link.txt");
    }

    void TearDown() override
    {
        // The service must stop before its files are removed, since it may still be serving from
        // them.
        service.stop();
        std::filesystem::remove_all(folder);
    }

    // ASSERT macros need a function returning void, and they return from this helper only, not
    // from the test that called it.
    void start()
    {
        std::string error;
        // Port 0 lets the system choose a free port, so parallel runs do not collide; port() then
        // tells which one it was.
        ASSERT_TRUE(service.start(fixture.certificateFile, fixture.keyFile, 0, error)) << error;
        ASSERT_GT(service.port(), 0);
    }

    std::unique_ptr<httplib::SSLClient> client()
    {
        auto https = std::make_unique<httplib::SSLClient>("localhost", service.port());
        // The fixture's own authority is the trust anchor here, so verification can stay on; the
        // certificate has to be valid for localhost.
        https->set_ca_cert_path(fixture.caFile.c_str());
        https->enable_server_certificate_verification(true);
        https->set_read_timeout(10, 0);
        return https;
    }
};

TEST_F(WebServiceTest, RoutesMatchByMethodAndExactPathOrPrefix)
{
    auto named = [](const std::string& name) {
        return [name](const WebRequest&, WebReply& reply) { reply.body = name; };
    };
    service.addRoute("GET", "/exact", named("exact"));
    service.addRoute("POST", "/exact", named("exact post"));
    service.addRoute("GET", "/tree/*", named("tree"));
    service.addRoute("*", "/any", named("any"));
    start();
    auto https = client();

    struct Case
    {
        const char* what;
        bool post;
        std::string path;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"exact", false, "/exact", 200, "exact"},
        {"exact by method", true, "/exact", 200, "exact post"},
        {"exact is not a prefix", false, "/exact/more", 404, ""},
        {"prefix", false, "/tree/a/b", 200, "tree"},
        {"prefix itself", false, "/tree/", 200, "tree"},
        {"any method", true, "/any", 200, "any"},
        {"unknown", false, "/nothing", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = c.post ? https->Post(c.path.c_str(), "x", "text/plain") : https->Get(c.path.c_str());
        ASSERT_TRUE(result);
        EXPECT_EQ(c.status, result->status);
        if (c.status == 200) {
            EXPECT_EQ(c.body, result->body);
        }
    }
}

TEST_F(WebServiceTest, RequestCarriesHeadersQueryAndFormFields)
{
    // The handler fills this through a reference. It is read only after the reply has arrived,
    // when the handler is done with it.
    WebRequest seen;
    service.addRoute("POST", "/form", [&seen](const WebRequest& request, WebReply&) { seen = request; });
    start();
    auto result = client()->Post("/form?from=query", {{"X-Test", "yes"}}, "email=a%40b.c&name=J+D",
                                 "application/x-www-form-urlencoded; charset=UTF-8");
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status);
    EXPECT_EQ("POST", seen.method);
    EXPECT_EQ("/form", seen.path);
    // The header was sent as X-Test, so this also checks that the lookup ignores case.
    EXPECT_EQ("yes", seen.header("x-test"));
    EXPECT_FALSE(seen.hasHeader("REMOTE_ADDR"));
    EXPECT_EQ("query", seen.param("from"));
    // Form decoding turns %40 into @ and a plus into a space, and the charset after the content
    // type must not prevent it. The raw body checked below stays undecoded.
    EXPECT_EQ("a@b.c", seen.param("email"));
    EXPECT_EQ("J D", seen.param("name"));
    EXPECT_EQ("email=a%40b.c&name=J+D", seen.body);
    EXPECT_EQ("127.0.0.1", seen.remoteAddress);
}

TEST_F(WebServiceTest, StaticFilesStayInsideTheirFolder)
{
    service.addStaticFolder("/static/", folder + "/public");
    start();
    auto https = client();

    auto served = https->Get("/static/sub/file.txt");
    ASSERT_TRUE(served);
    EXPECT_EQ(200, served->status);
    EXPECT_EQ("served text", served->body);
    EXPECT_EQ("11", served->get_header_value("Content-Length"));

    const char* refused[] = {"/static/../secret.txt",
                             "/static/sub/../../secret.txt",
                             "/static/%2e%2e/secret.txt",
                             "/static/link.txt",
                             "/static/sub",
                             "/static/missing.txt",
                             "/secret.txt"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        auto result = https->Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(404, result->status);
        EXPECT_EQ(std::string::npos, result->body.find("outside the folder"));
    }
}

TEST_F(WebServiceTest, FailingHandlerGivesAnErrorPage)
{
    service.addRoute("GET", "/throws", [](const WebRequest&, WebReply&) { throw std::runtime_error("broken"); });
    start();
    auto result = client()->Get("/throws");
    ASSERT_TRUE(result);
    EXPECT_EQ(500, result->status);
}

TEST_F(WebServiceTest, StopEndsAStalledStreamPromptly)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    bool cutShort = false;
    service.addRoute("GET", "/stall", [&](const WebRequest&, WebReply& reply) {
        reply.stream(100, [&](WebReplyStream& out) {
            out.write("x", 1);
            {
                std::lock_guard<std::mutex> lock(mutex);
                stalled = true;
            }
            changed.notify_all();
            const bool waitedItOut = out.pause(600000);
            std::lock_guard<std::mutex> lock(mutex);
            cutShort = !waitedItOut;
            return false;
        });
    });
    start();
    std::thread request([this] { client()->Get("/stall"); });
    bool began = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        began = changed.wait_for(lock, std::chrono::seconds(60), [&] { return stalled; });
    }
    service.stop();
    request.join();
    ASSERT_TRUE(began) << "the stream never began";
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(cutShort) << "the stream's pause ran to its end";
}

TEST_F(WebServiceTest, TestFilesFailTheirFirstRequestsAndCarryTrailingBytes)
{
    const std::string body(100000, 'f');
    std::ofstream(folder + "/public/sub/file.bin", std::ios::binary) << body;
    addTestRoutes(service, folder + "/public");
    start();
    auto https = client();
    const std::string path = "sub/file.bin";

    // Two failures for key a: half the file, then the connection breaks off; key b is counted apart.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(https->Get("/test/files/key=a,failures=2/" + path));
    }
    auto other = https->Get("/test/files/key=b,failures=1/" + path);
    EXPECT_FALSE(other);
    auto served = https->Get("/test/files/key=a,failures=2,delay=1/" + path);
    ASSERT_TRUE(served);
    EXPECT_EQ(200, served->status);
    EXPECT_EQ(body, served->body);
    EXPECT_EQ("100000", served->get_header_value("Content-Length"));

    auto trailing = https->Get("/test/files/trailing=10/" + path);
    ASSERT_TRUE(trailing);
    EXPECT_FALSE(trailing->has_header("Content-Length"));
    ASSERT_EQ(body.size() + 10, trailing->body.size());
    EXPECT_EQ(body, trailing->body.substr(0, body.size()));
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(testPatternByte(i), static_cast<uint8_t>(trailing->body[body.size() + i]));

    for (const char* refused : {"/test/files/key=a", "/test/files/x/../secret.txt", "/test/files/x/missing.bin"}) {
        SCOPED_TRACE(refused);
        auto result = https->Get(refused);
        ASSERT_TRUE(result);
        EXPECT_EQ(404, result->status);
    }
}

TEST_F(WebServiceTest, APacedPackageComesWholeAtItsPaceAndAPictureAtOnce)
{
    const std::string body(5000, 'p');
    std::ofstream(folder + "/public/sub/paced.ovpackage", std::ios::binary) << body;
    const std::string pictureBytes(20000, 'i');
    std::ofstream(folder + "/public/sub/picture.png", std::ios::binary) << pictureBytes;
    service.addStaticFolder("/", folder + "/public");
    service.setFilePace(10000);
    start();
    const auto started = std::chrono::steady_clock::now();
    auto paced = client()->Get("/sub/paced.ovpackage");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(paced);
    EXPECT_EQ(body, paced->body);
    // Five pieces of 1000 bytes, 100 ms apart.
    EXPECT_GE(seconds, 0.35);

    // Paced, the picture would come in twenty pieces of 1000 bytes, each read on its own.
    std::string picture;
    size_t largestPiece = 0;
    auto answered = client()->Get("/sub/picture.png", [&](const char* bytes, size_t length) {
        picture.append(bytes, length);
        largestPiece = std::max(largestPiece, length);
        return true;
    });
    ASSERT_TRUE(answered);
    EXPECT_EQ(pictureBytes, picture);
    EXPECT_GT(largestPiece, 1000u);
}

TEST_F(WebServiceTest, PortInUseIsReportedAsAnError)
{
    start();
    WebService second;
    std::string error;
    EXPECT_FALSE(second.start(fixture.certificateFile, fixture.keyFile, service.port(), error));
    EXPECT_FALSE(error.empty());
    // Port 0 rules out a port conflict, so this failure can only come from the missing key file.
    EXPECT_FALSE(second.start(fixture.certificateFile, folder + "/no-key.pem", 0, error));
}

} // namespace
