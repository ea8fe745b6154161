#include "tests/pages/SelectionPageFixture.h"

#include "tests/support/FileText.h"
#include "tests/support/WebServiceFixture.h"
#include "webservice/WebService.h"

#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CBitmap.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The image loader against the stand-in web service: the products' images lie in a folder of
// the service's files that belongs to this test.
class KQWIPageSelectionImagesTest : protected WebServiceEnvironment, public SelectionPageTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serviceError.empty()) << serviceError;
        folder = "images-" + std::to_string(getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(service.filesDir + "/" + folder);
        addLocations(1);
        std::strcpy(data->downloadLocations[0].host, service.host.c_str());
        addVendor(1, "Orvanta");
        addFormats();
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(service.filesDir + "/" + folder, ignored);
    }

    // A picture on the service; returns its URL path.
    std::string serve(const std::string& name, int width = 160, int height = 100)
    {
        EXPECT_TRUE(writeTestPicture(service.filesDir + "/" + folder + "/" + name, width, height));
        return "/" + folder + "/" + name;
    }

    static std::string cachePath(int id)
    {
        return KQWIDataHelper::getImageCachePath() + "product_" + std::to_string(id) + ".png";
    }

    static std::string digestOf(const std::string& path)
    {
        std::string digest;
        EXPECT_TRUE(WebInstallerData::getMD5(path, digest)) << path;
        return digest;
    }

    Product& imaged(int id, const char* name, const std::string& url, const std::string& hash)
    {
        Product& p = addProduct(id, name, 1, 0, {formatVst3}, {vst3Mac64u2});
        p.imageUrl = url;
        p.imageHash = hash;
        return p;
    }

    // Shows the page, waits for its loader and lets the idle step hand the pictures over.
    void loadImages()
    {
        show();
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
        while (access.imageLoaderRunning().load() && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(access.imageLoaderRunning().load());
        page->doIdleThings();
    }

    // How often the service was asked for the path.
    int requests(const std::string& path) const
    {
        const std::string log = readText(service.logFile);
        int count = 0;
        for (size_t at = log.find(" " + path + " "); at != std::string::npos; at = log.find(" " + path + " ", at + 1))
            ++count;
        return count;
    }

    static double heightOf(const Product& p) { return p.image != nullptr ? p.image->getHeight() : -1; }

    std::string folder;
};

} // namespace

TEST_F(KQWIPageSelectionImagesTest, FetchesOnlyWhatTheCacheLacksOrHasInAnotherVersion)
{
    const std::string fresh = serve("fresh.png");
    const std::string stale = serve("stale.png");
    const std::string blank = serve("space echo.png");
    const std::string serverFresh = readText(service.filesDir + fresh);
    imaged(1, "Fresh", fresh, digestOf(service.filesDir + fresh));
    imaged(3, "Stale", stale, digestOf(service.filesDir + stale));
    imaged(4, "Root", "/", "");
    imaged(5, "Blank", blank, "");
    imaged(6, "No Address", "", "");
    ASSERT_TRUE(writeTestPicture(cachePath(2), 80, 40));
    imaged(2, "Current", "/" + folder + "/current.png", digestOf(cachePath(2)));
    ASSERT_TRUE(writeTestPicture(cachePath(3), 80, 40));
    ASSERT_TRUE(writeTestPicture(cachePath(6), 80, 40));

    loadImages();
    EXPECT_EQ(1, requests(fresh));
    EXPECT_EQ(serverFresh, readText(cachePath(1)));
    EXPECT_EQ(100, heightOf(product("Fresh")));
    EXPECT_EQ(0, requests("/" + folder + "/current.png")) << "the cached file has the catalogue's digest";
    EXPECT_EQ(40, heightOf(product("Current")));
    EXPECT_EQ(1, requests(stale));
    EXPECT_EQ(100, heightOf(product("Stale"))) << "a different digest fetches anew";
    EXPECT_EQ(digestOf(service.filesDir + stale), digestOf(cachePath(3)));
    EXPECT_EQ(0, requests("/"));
    EXPECT_EQ(nullptr, product("Root").image);
    EXPECT_EQ(1, requests("/" + folder + "/space%20echo.png"));
    EXPECT_EQ(100, heightOf(product("Blank")));
    EXPECT_EQ(40, heightOf(product("No Address"))) << "no address: the cached file is still shown";

    // The next show fetches nothing that is current and loads no picture twice.
    page->setVisible(false, nullptr);
    VSTGUI::CBitmap* shown = product("Fresh").image;
    loadImages();
    EXPECT_EQ(1, requests(fresh));
    EXPECT_EQ(shown, product("Fresh").image);

    page->destroy();
    for (const Product& p : data->products)
        EXPECT_EQ(nullptr, p.image) << p.name << ": the pictures go with the page";
}

TEST_F(KQWIPageSelectionImagesTest, ABrokenReplyLeavesTheOldFileAndItsPicture)
{
    const std::string whole = readText(service.filesDir + serve("whole.png"));
    writeFile(service.filesDir + "/" + folder + "/cut.png", whole.substr(0, whole.size() / 2));
    const std::string huge = serve("huge.png", 4000, 3000);
    // A private chunk after the header pads a decodable picture to 3 MiB.
    const std::string padding(3 * 1024 * 1024, 'p');
    const char length[4] = {static_cast<char>(padding.size() >> 24), static_cast<char>(padding.size() >> 16),
                            static_cast<char>(padding.size() >> 8), static_cast<char>(padding.size())};
    writeFile(service.filesDir + "/" + folder + "/padded.png",
              whole.substr(0, 33) + std::string(length, 4) + "prVt" + padding + "CRC!" + whole.substr(33));
    const struct
    {
        const char* what;
        std::string url;
    } replies[] = {
        {"transfer broken off", "/test/broken?size=5000&test=" + folder},
        {"cut-short picture", "/" + folder + "/cut.png"},
        {"error page", "/test/error?status=404&test=" + folder},
        {"picture too large to decode", huge},
        {"picture padded past the size limit", "/" + folder + "/padded.png"},
        {"reply without length too large", "/test/chunked?size=3000000&test=" + folder},
    };
    int id = 1;
    for (const auto& reply : replies) {
        ASSERT_TRUE(writeTestPicture(cachePath(id), 80, 40));
        imaged(id, reply.what, reply.url, "another digest");
        ++id;
    }
    imaged(id, "Nothing cached", serve("huge too.png", 3000, 3000), "");

    loadImages();
    id = 1;
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.what);
        EXPECT_EQ(1, requests(reply.url));
        EXPECT_EQ(40, heightOf(product(reply.what)));
        VSTGUI::PlatformBitmapPtr cached = VSTGUI::IPlatformBitmap::createFromPath(cachePath(id).c_str());
        ASSERT_TRUE(cached);
        EXPECT_EQ(40, cached->getSize().y);
        ++id;
    }
    EXPECT_EQ(nullptr, product("Nothing cached").image);
    EXPECT_FALSE(std::filesystem::exists(cachePath(id)));
    for (const auto& entry : std::filesystem::directory_iterator(KQWIDataHelper::getImageCachePath()))
        EXPECT_EQ(0u, entry.path().filename().string().find("product_")) << "no temporary file is left";
}

TEST_F(KQWIPageSelectionImagesTest, DestroyCancelsAStalledTransfer)
{
    // A service of the test's own sends the first bytes of the picture, says so and then holds
    // the rest until it stops: only a cancel ends the transfer before its 30-second time-out.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    int laterRequests = 0;
    WebService stalling;
    stalling.addRoute("GET", "/stalled.png", [&](const WebRequest&, WebReply& reply) {
        reply.stream(100000, [&](WebReplyStream& out) {
            const bool sent = out.write("\x89PNG", 4);
            {
                std::lock_guard<std::mutex> lock(mutex);
                started = sent;
            }
            changed.notify_all();
            out.pause(600000);
            return false;
        });
    });
    stalling.addRoute("GET", "/then.png", [&](const WebRequest&, WebReply& reply) {
        std::lock_guard<std::mutex> lock(mutex);
        ++laterRequests;
        reply.status = 404;
    });
    std::string error;
    ASSERT_TRUE(stalling.start(service.certificateFile, service.keyFile, 0, error)) << error;
    std::strcpy(data->downloadLocations[0].host, ("localhost:" + std::to_string(stalling.port())).c_str());
    imaged(1, "Stalled", "/stalled.png", "");
    imaged(2, "Then", "/then.png", "");
    show();
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return started; }));
    }

    page->destroy();
    EXPECT_TRUE(page->workers.waitFor(20000)) << "the transfer was not cancelled; only its time-out ends it";
    EXPECT_FALSE(access.imageLoaderRunning().load());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(0, laterRequests) << "the loader stopped after the product";
}

TEST_F(KQWIPageSelectionImagesTest, WithoutALocationTheLoaderEndsByItself)
{
    page->destroy();
    data->downloadLocations.clear();
    data->products.clear();
    data->products.emplace_back(1, "Nowhere", "Nowhere", false, true, 1).imageUrl = "/nowhere.png";
    show();
    EXPECT_TRUE(page->workers.waitFor(30000)) << "nobody asked the loader to stop";
    EXPECT_FALSE(access.imageLoaderRunning().load());
    page->doIdleThings();
    EXPECT_EQ(nullptr, data->products[0].image);
}

TEST_F(KQWIPageSelectionImagesTest, WhatStandsInTheCacheInPlaceOfAPictureIsNeitherReadNorWaitedFor)
{
    struct Case
    {
        const char* what;
        // Makes something other than a picture file at the cache path.
        bool (*plant)(const std::string& path);
        bool served;
    };
    const auto pipe = [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; };
    const Case cases[] = {
        {"pipe", pipe, false},
        {"pipe, address given", pipe, true},
        {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); }, true},
        {"sparse file of 2 TiB",
         [](const std::string& path) {
             std::ofstream(path).close();
             std::error_code error;
             std::filesystem::resize_file(path, uintmax_t(2) << 40, error);
             return !error;
         },
         true},
    };
    int id = 1;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.plant(cachePath(id))) << c.what;
        imaged(id, c.what, c.served ? serve("picture" + std::to_string(id) + ".png") : "", "another digest");
        ++id;
    }

    show();
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
    while (access.imageLoaderRunning().load() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool ended = !access.imageLoaderRunning().load();
    // A loader that waits on a pipe is let go, so that the test fails rather than hangs.
    while (access.imageLoaderRunning().load()) {
        for (int pipeId : {1, 2}) {
            const int writer = open(cachePath(pipeId).c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ended) << "the loader waited on a pipe";
    page->doIdleThings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.served ? 100 : -1, heightOf(product(c.what)));
    }
}
