/*
 * Drives KQDownload over TLS against a local web service and compares what arrives with bytes that
 * can be computed from their position. The fixture locates the service, points the trust anchor at
 * its CA and deletes the served files afterwards. Plain downloads go through get(), which builds a
 * new KQDownload per request; tests that cancel, set limits or send bodies build their own. Much
 * depends on the target: a KQData made without a size grows with the reply, while one made with a
 * size must be filled exactly. Two tests start a further server of their own.
 */
#include "services/KQDownload.h"

#include "base/KQData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/WebServiceFixture.h"
#include "webservice/TestRoutes.h"
#include "webservice/WebService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The segment size handed to getFile, which decides how often progress is reported. The expected
// report counts below are worked out from it.
constexpr uint64_t segment = 32768;

// Each byte depends on its index alone, so pattern(40000) is also the start of pattern(100000).
// The test of a reply that breaks off relies on this, and so does every comparison with the
// service's own generated replies.
std::vector<uint8_t> pattern(uint64_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint64_t i = 0; i < size; ++i)
        bytes[i] = testPatternByte(i);
    return bytes;
}

std::vector<uint8_t> contents(const KQData& data)
{
    // Returns before getPtr is used, so no pointer range is formed for a target that received
    // nothing.
    if (data.getSize() == 0)
        return {};
    return std::vector<uint8_t>(data.getPtr(), data.getPtr() + data.getSize());
}

std::string text(const KQData& data)
{
    const std::vector<uint8_t> bytes = contents(data);
    return std::string(bytes.begin(), bytes.end());
}

// Every progress report, in order; the callback runs on the transfer's thread.
struct Reports
{
    std::mutex mutex;
    std::vector<uint64_t> totals;

    // Static, so it can be passed as a plain function pointer; args brings back the Reports
    // object, which must outlive the transfer. Tests read totals without the lock, but only once
    // getFile has returned.
    static void record(uint64_t total, void* args)
    {
        Reports* reports = static_cast<Reports*>(args);
        std::lock_guard<std::mutex> lock(reports->mutex);
        reports->totals.push_back(total);
    }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // The steady clock is not moved by adjustments of the system time, so the bounds on elapsed
    // time hold.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This process's established TCP connections to `port`, as descriptor -> socket inode, from
// /proc/self/fd and the kernel's connection tables.
std::map<int, unsigned long> connectionsTo(int port)
{
    // Keyed by inode first, because the kernel's tables name a socket by inode and know nothing of
    // descriptors. Two descriptors of one socket would leave a single entry.
    std::map<unsigned long, int> sockets;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        // The overload with an error code skips an entry that cannot be read instead of throwing.
        // Files and pipes drop out in the next step, since their targets do not have the form
        // socket:[number].
        const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
        unsigned long inode = 0;
        if (!failed && std::sscanf(target.c_str(), "socket:[%lu]", &inode) == 1)
            sockets[inode] = std::atoi(entry.path().filename().c_str());
    }
    std::map<int, unsigned long> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line of each table holds the column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            // The inode is the tenth column, so the nine before it are read only to get there. The
            // remote column is address:port in hexadecimal; port 8443, for instance, appears as
            // 20FB, hence base 16 below.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = remote.rfind(':');
            // State 01 is established.
            if (!fields || colon == std::string::npos || state != "01"
                || std::strtol(remote.c_str() + colon + 1, nullptr, 16) != port)
                continue;
            // The tables also list sockets of other processes; only those whose inode was found
            // among this process's descriptors are kept.
            const auto socket = sockets.find(inode);
            if (socket != sockets.end())
                found[socket->second] = inode;
        }
    }
    return found;
}

class KQDownloadTest : public ::testing::Test
{
protected:
    // The order of these members matters, as they are initialised from top to bottom:
    // fixtureWebService writes into infoError, and the trust anchor takes its path from service.
    std::string infoError;
    WebServiceInfo service = fixtureWebService(infoError);
    // Set before the transfers start their threads, restored after they ended.
    EnvironmentGuard trustAnchor{"OV_TRUST_ANCHOR", service.caFile};

    // A fatal failure here keeps the test body from running, so no test works with a service that
    // was not found.
    void SetUp() override { ASSERT_TRUE(infoError.empty()) << infoError; }

    // Runs after a failed assertion too, so files do not pile up in the service's folder.
    void TearDown() override
    {
        for (const std::string& file : servedFiles)
            std::remove(file.c_str());
    }

    // A file of the pattern's first `size` bytes, served at the returned path.
    std::string serveFile(uint64_t size)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name, process id and a running number keep names apart, both between processes that
        // share the folder and between several files of one test.
        const std::string name = std::string(test->name()) + "-" + std::to_string(getpid()) + "-"
                                 + std::to_string(servedFiles.size()) + ".bin";
        const std::string file = service.filesDir + "/" + name;
        const std::vector<uint8_t> bytes = pattern(size);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned and requested.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        servedFiles.push_back(file);
        return "/" + name;
    }

    // Without reports both the callback and its argument are null. The timeout is in seconds and
    // counts time without progress, not the length of the whole transfer.
    bool get(const std::string& path, KQData* data, Reports* reports = nullptr, int timeout = 30)
    {
        KQDownload download(service.host, path, "KitloomTest/1.0", "application/octet-stream");
        return download.getFile(data, reports != nullptr ? Reports::record : nullptr, reports, segment, timeout,
                                KQDownload::GET, "");
    }

private:
    std::vector<std::string> servedFiles;
};

TEST_F(KQDownloadTest, KnownSizeFillsAppendingAndPreallocatedBuffers)
{
    const uint64_t size = 200000;
    const std::string path = serveFile(size);

    KQData appended;
    EXPECT_TRUE(get(path, &appended));
    EXPECT_EQ(pattern(size), contents(appended));

    // The size given here is a demand on the reply: 200000 bytes are expected, neither more nor
    // fewer.
    KQData preallocated(size);
    EXPECT_TRUE(get(path, &preallocated));
    EXPECT_EQ(pattern(size), contents(preallocated));
}

TEST_F(KQDownloadTest, PreallocatedBufferOfAnotherSizeFails)
{
    const std::string path = serveFile(50000);
    struct Case
    {
        const char* what;
        uint64_t bufferSize;
    };
    // One byte off in either direction: 50001 would leave the last byte unfilled, 49999 has no
    // room for the last one.
    const Case cases[] = {{"larger", 50001}, {"smaller", 49999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQData buffer(c.bufferSize);
        EXPECT_FALSE(get(path, &buffer));
    }
}

TEST_F(KQDownloadTest, NullTargetFailsAtOnce)
{
    KQDownload download(service.host, "/test/echo", "KitloomTest/1.0", "text/plain");
    EXPECT_FALSE(download.getFile(nullptr, nullptr, nullptr, segment, 30, KQDownload::GET, ""));
}

TEST_F(KQDownloadTest, ChunkedReplySucceedsAndReportsWholeSegmentsOnly)
{
    const uint64_t size = 100000;
    KQData data;
    Reports reports;
    EXPECT_TRUE(get("/test/chunked?size=" + std::to_string(size), &data, &reports));
    EXPECT_EQ(pattern(size), contents(data));
    // No length was announced, so nothing reports the end: one report per full segment.
    ASSERT_EQ(size / segment, reports.totals.size());
    // A lower bound, not equality: a report carries the total received so far, which may already
    // lie beyond the segment's edge.
    for (size_t i = 0; i < reports.totals.size(); ++i)
        EXPECT_GE(reports.totals[i], (i + 1) * segment);
}

TEST_F(KQDownloadTest, ChunkedReplyThatBreaksOffStillSucceeds)
{
    KQData data;
    // Without an announced length the 40000 bytes received count as the reply, so true does not
    // say that the sender had finished. A reply to /test/broken fails in the next test for either
    // kind of target.
    EXPECT_TRUE(get("/test/chunked?size=100000&breakAfter=40000", &data));
    EXPECT_EQ(pattern(40000), contents(data));
}

TEST_F(KQDownloadTest, ReplyThatBreaksOffFails)
{
    KQData appended;
    EXPECT_FALSE(get("/test/broken?size=100000", &appended));
    KQData preallocated(100000);
    EXPECT_FALSE(get("/test/broken?size=100000", &preallocated));
}

TEST_F(KQDownloadTest, HttpErrorPageIsStoredLikeAnyReply)
{
    KQData data;
    // The result tells whether a reply was received, not its HTTP status. A caller gets true and
    // the error page as data.
    EXPECT_TRUE(get("/test/error?status=404", &data));
    EXPECT_NE(std::string::npos, text(data).find("Error 404"));
}

TEST_F(KQDownloadTest, ProgressAfterEveryFullSegmentAndOnceAtTheEnd)
{
    struct Case
    {
        const char* what;
        uint64_t size;
        size_t reports;
    };
    // Exactly one segment: the segment test and the end test coincide in one report. 70000
    // bytes: two full segments, then the end.
    const Case cases[] = {{"one segment", 32768, 1}, {"70000 bytes", 70000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQData data(c.size);
        Reports reports;
        EXPECT_TRUE(get(serveFile(c.size), &data, &reports));
        ASSERT_EQ(c.reports, reports.totals.size());
        // The final report must be exact, while the loop below leaves it out and allows the
        // earlier ones to overshoot.
        EXPECT_EQ(c.size, reports.totals.back());
        for (size_t i = 0; i + 1 < reports.totals.size(); ++i)
            EXPECT_GE(reports.totals[i], (i + 1) * segment);
    }
}

TEST_F(KQDownloadTest, RequestHeadersAndBodyAsTheServerReceivesThem)
{
    struct Case
    {
        const char* what;
        KQDownload::DownloadMode mode;
        std::string body;
        std::string method;
        std::string sentBody;
        // The service's HTTP library ignores the body of a GET; its length still shows.
        bool bodyEchoed = true;
    };
    // In the last case the umlaut, the euro sign and the note take two, three and four bytes but
    // become one '?' each, so 18 bytes shrink to 12. The expected text is split in two because two
    // question marks followed by '!' would form a trigraph.
    const Case cases[] = {
        {"POST with a body", KQDownload::POST, "email=a%40b.c&pw=x", "POST", "email=a%40b.c&pw=x"},
        {"POST without a body", KQDownload::POST, "", "POST", ""},
        {"GET with a body", KQDownload::GET, "q=1", "GET", "q=1", false},
        {"other modes send GET", static_cast<KQDownload::DownloadMode>(7), "", "GET", ""},
        // One '?' per character outside ASCII, although the type names UTF-8.
        {"lossy ASCII", KQDownload::POST, "n=J\xC3\xBCrgen \xE2\x82\xAC\xF0\x9F\x8E\xB5!", "POST",
         "n=J?rgen ?"
         "?!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQData data;
        KQDownload download(service.host, "/test/echo", "Kitloom Test Agent", "application/x-www-form-urlencoded");
        ASSERT_TRUE(download.getFile(&data, nullptr, nullptr, segment, 30, c.mode, c.body));
        // The echo is the method on its own line, then one "name: value" line per header, a blank
        // line and the body.
        const std::string echo = text(data);
        const size_t blank = echo.find("\n\n");
        ASSERT_NE(std::string::npos, blank);
        // The cut keeps the newline that ends the last header, so each header can be searched for
        // with a newline on both sides and a partial name or value does not match.
        const std::string head = "\n" + echo.substr(0, blank + 1);
        EXPECT_EQ(0u, echo.find(c.method + "\n"));
        EXPECT_NE(std::string::npos, head.find("\nuser-agent: Kitloom Test Agent\n"));
        EXPECT_NE(std::string::npos, head.find("\ncontent-type: application/x-www-form-urlencoded; charset=UTF-8\n"));
        const bool hasLength = head.find("\ncontent-length:") != std::string::npos;
        // A request that sends no body must not carry the header at all, not even with a zero.
        EXPECT_EQ(!c.sentBody.empty(), hasLength);
        if (hasLength) {
            // The length counts the bytes after conversion to ASCII: 12 in the lossy case, not the
            // 18 passed in.
            EXPECT_NE(std::string::npos, head.find("\ncontent-length: " + std::to_string(c.sentBody.size()) + "\n"));
        }
        if (c.bodyEchoed) {
            EXPECT_EQ(c.sentBody, echo.substr(blank + 2));
        }
    }
}

TEST_F(KQDownloadTest, EmptyContentTypeStillGetsTheCharset)
{
    KQData data;
    KQDownload download(service.host, "/test/echo", "", "");
    ASSERT_TRUE(download.getFile(&data, nullptr, nullptr, segment, 30, KQDownload::GET, ""));
    // The separator stays in front of the charset even when there is no type before it.
    EXPECT_NE(std::string::npos, text(data).find("\ncontent-type: ; charset=UTF-8\n"));
}

TEST_F(KQDownloadTest, CancelFromAnotherThreadEndsTheTransfer)
{
    // 100 pieces 50 ms apart: five seconds unless cancelled.
    KQDownload download(service.host, "/test/slow?size=100000&piece=1000&delay=50", "KitloomTest/1.0", "");
    KQData data(100000);
    std::atomic<bool> receiving{false};
    const auto started = std::chrono::steady_clock::now();
    // Cancelling before the request has begun has no effect, so this thread waits until the first
    // progress report proves that data is flowing.
    std::thread canceller([&] {
        while (!receiving.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        download.cancelDownload();
    });
    // Captures nothing, so that it converts to a function pointer; the flag travels through args.
    // The segment of 1000 bytes passed below equals one piece, so the first report comes early.
    auto onProgress = [](uint64_t, void* args) { static_cast<std::atomic<bool>*>(args)->store(true); };
    EXPECT_FALSE(download.getFile(&data, onProgress, &receiving, 1000, 30, KQDownload::GET, ""));
    canceller.join();
    // Below the five seconds an uncancelled transfer takes, so finishing late cannot pass for a
    // cancellation.
    EXPECT_LT(secondsSince(started), 4.0);
    // After the request ended, cancelling does nothing.
    download.cancelDownload();
}

TEST_F(KQDownloadTest, CancelBeforeTheRequestDoesNothing)
{
    const std::string path = serveFile(1000);
    KQDownload download(service.host, path, "KitloomTest/1.0", "");
    // An early cancel is not remembered: the request made afterwards runs to its end.
    download.cancelDownload();
    KQData data;
    EXPECT_TRUE(download.getFile(&data, nullptr, nullptr, segment, 30, KQDownload::GET, ""));
    EXPECT_EQ(pattern(1000), contents(data));
}

TEST_F(KQDownloadTest, CancelRacingTheStartOfTheRequestIsSafe)
{
    const std::string path = serveFile(100000);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        KQDownload download(service.host, path, "KitloomTest/1.0", "");
        KQData data(100000);
        std::atomic<bool> done{false};
        std::thread canceller([&] {
            // Each round waits a little longer, from no yields in round 0 to at most 950 in round
            // 19, to move the first cancel across the start of the request.
            for (int i = 0; i < round * 50 && !done.load(); ++i)
                std::this_thread::yield();
            // Repeated, because a cancel that comes too early is lost and a single one might miss
            // the request altogether.
            while (!done.load()) {
                download.cancelDownload();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        const bool result = download.getFile(&data, nullptr, nullptr, segment, 30, KQDownload::GET, "");
        // Must come before join, as the canceller loops until it sees the flag. Joining within the
        // round also keeps download alive while the other thread still uses it.
        done.store(true);
        canceller.join();
        // Either outcome is allowed, as the transfer may win the race; but a success must have
        // delivered every byte.
        if (result) {
            EXPECT_EQ(pattern(100000), contents(data));
        }
    }
}

TEST_F(KQDownloadTest, TimeOutCountsTimeWithoutProgress)
{
    // Sends a tenth of the reply and then nothing for 20 s.
    KQData stalled;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(get("/test/stall?size=10000&after=1000&seconds=20", &stalled, nullptr, 2));
    const double waited = secondsSince(started);
    EXPECT_GE(waited, 1.5);
    // Well short of the server's 20 s pause, so it is the time-out of 2 s that ended the request
    // and not the server.
    EXPECT_LT(waited, 10.0);

    // Longer in all than the time-out, but never near a whole time-out without a byte (a wide
    // margin: the suite runs loaded).
    KQData slow(16000);
    // 16 pieces 250 ms apart take about 4 s against a time-out of 3 s, and each piece starts the
    // count anew.
    EXPECT_TRUE(get("/test/slow?size=16000&piece=1000&delay=250", &slow, nullptr, 3));
    EXPECT_EQ(pattern(16000), contents(slow));
}

TEST_F(KQDownloadTest, CertificateNotSignedByATrustedAnchorFails)
{
    const std::string path = serveFile(1000);
    struct Case
    {
        const char* what;
        const char* anchor;
    };
    // Kept in a variable because the table stores only the pointer from c_str(), which has to stay
    // valid through the loop.
    const std::string missing = service.filesDir + "/no-such-anchor.pem";
    const Case cases[] = {
        {"system anchors only", nullptr},
        {"another CA", service.untrustedCaFile.c_str()},
        {"unreadable anchor file", missing.c_str()},
    };
    // Trusted first: what a process verified against before never carries over to a new anchor.
    KQData trusted;
    ASSERT_TRUE(get(path, &trusted));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one round; at its end the fixture's anchor is back in place before the next
        // case sets its own.
        const EnvironmentGuard anchor =
            c.anchor == nullptr ? EnvironmentGuard("OV_TRUST_ANCHOR") : EnvironmentGuard("OV_TRUST_ANCHOR", c.anchor);
        KQData appended;
        EXPECT_FALSE(get(path, &appended));
        // The certificate is judged before any of the reply is stored, so a refused server leaves
        // the target empty.
        EXPECT_EQ(0u, appended.getSize());
    }
}

TEST_F(KQDownloadTest, ARequestAfterAnotherToTheSameServerTakesItsConnection)
{
    // A server of the test's own, so that no earlier request left a connection to it.
    WebService own;
    addTestRoutes(own, "");
    std::string error;
    ASSERT_TRUE(own.start(service.certificateFile, service.keyFile, 0, error)) << error;
    const std::string host = "localhost:" + std::to_string(own.port());
    // Builds a new KQDownload for each call, so a connection found again later must have been kept
    // outside the object that opened it.
    const auto fetch = [&](KQDownload::DownloadMode mode, const std::string& body) {
        KQDownload download(host, "/test/echo", "KitloomTest/1.0", "application/x-www-form-urlencoded");
        KQData data;
        return download.getFile(&data, nullptr, nullptr, segment, 30, mode, body) && data.getSize() > 0;
    };

    ASSERT_TRUE(fetch(KQDownload::GET, ""));
    const std::map<int, unsigned long> kept = connectionsTo(own.port());
    // The server runs in this process too, but its accepted socket has the client's port as remote
    // port, so only the client's end is counted.
    ASSERT_EQ(1u, kept.size());
    ASSERT_TRUE(fetch(KQDownload::GET, ""));
    // Descriptor and inode are compared together. A new connection might be given the same
    // descriptor number, but its socket would have another inode.
    EXPECT_EQ(kept, connectionsTo(own.port()));
    // A program this process starts never inherits it.
    EXPECT_NE(0, fcntl(kept.begin()->first, F_GETFD) & FD_CLOEXEC);

    // A body ends its connection: a server that left it unread would read the next request wrong.
    ASSERT_TRUE(fetch(KQDownload::POST, "q=1"));
    // No established connection may remain, neither the one kept from the GET requests nor one
    // opened for this POST.
    EXPECT_TRUE(connectionsTo(own.port()).empty());
    own.stop();
}

TEST_F(KQDownloadTest, UnreachableHostFailsFast)
{
    struct Case
    {
        const char* what;
        std::string host;
    };
    // The top-level domain .invalid is reserved and never resolves, so the first case fails at
    // name lookup and the second at connecting.
    const Case cases[] = {{"unknown host", "no-such-host.invalid"}, {"nothing listening", "127.0.0.1:1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto started = std::chrono::steady_clock::now();
        KQData appended;
        KQDownload first(c.host, "/file.bin", "KitloomTest/1.0", "");
        EXPECT_FALSE(first.getFile(&appended, nullptr, nullptr, segment, 30, KQDownload::GET, ""));
        KQData preallocated(1000);
        KQDownload second(c.host, "/file.bin", "KitloomTest/1.0", "");
        EXPECT_FALSE(second.getFile(&preallocated, nullptr, nullptr, segment, 30, KQDownload::GET, ""));
        // Covers both requests of a case together and lies below the 30 s time-out, so the failure
        // has to be noticed as such and not by waiting.
        EXPECT_LT(secondsSince(started), 10.0);
    }
}

TEST_F(KQDownloadTest, AReplyLimitEndsTheTransferAtTheFirstByteBeyondIt)
{
    const uint64_t limit = 100000;
    struct Case
    {
        const char* what;
        std::string path;
        bool received;
    };
    // The limit is inclusive: 100000 bytes pass and 100001 do not. The third case announces 2^50
    // bytes, more than could ever be stored, and the last has no end that could finish it.
    const Case cases[] = {
        {"no length, up to the limit", "/test/chunked?size=100000", true},
        {"no length, one byte beyond", "/test/chunked?size=100001", false},
        {"a length beyond the limit", "/test/long?size=" + std::to_string(uint64_t(1) << 50), false},
        {"without end", "/test/endless", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQDownload download(service.host, c.path, "KitloomTest/1.0", "");
        // Set before getFile, for the request that follows.
        download.setReplyLimit(limit);
        KQData data;
        EXPECT_EQ(c.received, download.getFile(&data, nullptr, nullptr, segment, 30, KQDownload::GET, ""));
        // A failed transfer may leave part of the reply in the target, but not more than the
        // limit.
        EXPECT_LE(data.getSize(), limit);
    }
}

TEST_F(KQDownloadTest, APreallocatedTargetEndsTheTransferAtTheFirstByteBeyondIt)
{
    // Without a length a longer reply used to count as complete, and one without end ran until
    // cancelled.
    struct Case
    {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"no length, longer", "/test/chunked?size=1001"},
        {"a length far beyond", "/test/long?size=" + std::to_string(uint64_t(1) << 50)},
        {"without end", "/test/endless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQData data(1000);
        EXPECT_FALSE(get(c.path, &data));
        // The size is the one asked for at construction, also after a failure, so it does not tell
        // how much was received.
        EXPECT_EQ(1000u, data.getSize());
    }
}

TEST_F(KQDownloadTest, ADripFailsAtTheLowSpeedBoundWhileASlowDownloadCompletes)
{
    // A byte a second never trips the time-out, and would take 40 s in all.
    KQDownload drip(service.host, "/test/slow?size=40&piece=1&delay=1000", "KitloomTest/1.0", "");
    // The bound is 1000 bytes a second over 3 s. Without it all 40 bytes would arrive in the end
    // and the call would return true, so false can only come from the bound.
    drip.setLowSpeedLimit(1000, 3);
    KQData dripped(40);
    EXPECT_FALSE(drip.getFile(&dripped, nullptr, nullptr, segment, 30, KQDownload::GET, ""));

    // Sixteen times the bound, for longer than the bound's time.
    KQDownload slow(service.host, "/test/slow?size=80000&piece=4000&delay=250", "KitloomTest/1.0", "");
    slow.setLowSpeedLimit(1000, 3);
    KQData data(80000);
    EXPECT_TRUE(slow.getFile(&data, nullptr, nullptr, segment, 30, KQDownload::GET, ""));
    EXPECT_EQ(pattern(80000), contents(data));
}

TEST_F(KQDownloadTest, ARequestBodyNeverFollowsARedirectToAnotherOrigin)
{
    // A server of the test's own on another port, which must never see a request.
    WebService other;
    std::mutex mutex;
    std::vector<std::string> otherRequests;
    // Lines are added while the server handles requests, so both this callback and the check at
    // the end take the lock.
    other.setLog([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        otherRequests.push_back(line);
    });
    addTestRoutes(other, "");
    std::string error;
    ASSERT_TRUE(other.start(service.certificateFile, service.keyFile, 0, error)) << error;
    const std::string otherPort = "https://localhost:" + std::to_string(other.port()) + "/test/echo";
    // The same server by another name: another host.
    const std::string otherName = "https://127.0.0.1:" + std::to_string(service.port) + "/test/echo";
    const std::string form = "username=u%40example.com&password=secret";

    struct Case
    {
        const char* what;
        KQDownload::DownloadMode mode;
        std::string body;
        int status;
        std::string to;
        bool followed;
    };
    // Host and port both belong to the origin, so a change of either stops a request that carries
    // a body, and a POST even without one. Cases with 302 and 303 count too, although clients
    // commonly turn those into a GET without the body. The one redirect followed elsewhere goes to
    // the other name and not the other port, since that server must log nothing.
    const Case cases[] = {
        {"POST to another port", KQDownload::POST, form, 307, otherPort, false},
        {"POST to another host", KQDownload::POST, form, 308, otherName, false},
        {"POST seeing other elsewhere", KQDownload::POST, form, 303, otherName, false},
        {"POST found elsewhere, scheme-relative", KQDownload::POST, form, 302,
         "//127.0.0.1:" + std::to_string(service.port) + "/test/echo", false},
        {"POST without a body elsewhere", KQDownload::POST, "", 307, otherName, false},
        {"GET with a body elsewhere", KQDownload::GET, "q=1", 307, otherPort, false},
        {"POST within its origin", KQDownload::POST, form, 307, "/test/echo", true},
        {"POST within its origin, spelt out", KQDownload::POST, form, 308, "https://" + service.host + "/test/echo",
         true},
        {"GET without a body goes anywhere", KQDownload::GET, "", 302, otherName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQDownload download(service.host, "/test/redirect?status=" + std::to_string(c.status) + "&to=" + c.to,
                            "KitloomTest/1.0", "application/x-www-form-urlencoded");
        KQData data;
        EXPECT_EQ(c.followed, download.getFile(&data, nullptr, nullptr, segment, 30, c.mode, c.body));
        if (!c.followed) {
            // A refused redirect stores nothing, so the caller cannot mistake the redirecting
            // reply for the answer.
            EXPECT_EQ(0u, data.getSize());
            continue;
        }
        const std::string echo = text(data);
        EXPECT_EQ(0u, echo.find(c.mode == KQDownload::POST ? "POST\n" : "GET\n"));
        // Statuses 307 and 308 keep method and body, so the echo proves that the form was sent
        // again to the new path.
        EXPECT_EQ(c.body, echo.substr(echo.find("\n\n") + 2));
    }
    // Stopped before its log is read, so the list is final when it is checked.
    other.stop();
    std::lock_guard<std::mutex> lock(mutex);
    // front() is evaluated only when the check fails, and then the list holds at least one line.
    EXPECT_TRUE(otherRequests.empty()) << otherRequests.front();
}

} // namespace
