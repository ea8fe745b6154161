/*
 * Runs the real download worker against a local web service and checks what reaches the disk. A
 * test writes packages into its own served folder, offers them in the catalogue with their sizes,
 * shows the page and runs idle steps until the worker is done. It then compares the stored files,
 * the lists of downloads in `data`, the requests in the service's log and the page's texts.
 * Options in a location's path make the service fail, delay or lengthen its replies. Tests with
 * several rounds share one page and therefore reset the catalogue between rounds.
 */
#include "pages/KQWIPageDownload.h"

#include "tests/pages/DownloadTestCatalogue.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/PageResults.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/UITestFrame.h"
#include "ui/CKQWIKickButton.h"
#include "ui/KQWIResources.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/FileSystemTraps.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WebServiceFixture.h"
#include "tools/samplecatalogue/SampleCatalogue.h"
#include "webservice/WebService.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using VSTGUI::CRect;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, so a comparison with a real package fails
// instead of throwing.
Bytes readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces what the file held before, which the tests with spoilt packages rely on.
void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string textOf(const VSTGUI::CTextLabel* label)
{
    return label->getText().getString();
}

// Calls `done` at least once and then about every 5 ms. The condition may do work of its own: most
// callers run the page's idle step inside it, since nothing else runs it here.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The download worker against the stand-in web service: packages made by the package writer,
// served from a folder of this test's own below the service's files.
class KQWIPageDownloadWorkerTest : public ::testing::Test, protected WebServiceEnvironment
{
protected:
    TempRoot root;
    std::string folder;
    NoSystemBus bus;
    KQWIResources resources;
    std::unique_ptr<WebInstallerData> data;
    std::unique_ptr<DownloadTestCatalogue> catalogue;
    UITestFrame frame{CRect(0, 0, 1100, 700)};
    KQWIPageDownload* page = nullptr;
    PageResults results;

    void SetUp() override
    {
        // A failure here ends `SetUp` with `page` still null. `TearDown` runs even then, which is
        // why it tests the pointer.
        ASSERT_TRUE(serviceError.empty()) << serviceError;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep the folder apart from those of other tests and of
        // test processes running at the same time. It also makes this test's requests recognisable
        // in the log.
        folder = "pages-" + std::string(test->name()) + "-" + std::to_string(getpid());
        fs::create_directories(service.filesDir + "/" + folder);
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
        catalogue = std::make_unique<DownloadTestCatalogue>(*data);
        catalogue->addVendor(1, "Orvanta");
        page = new KQWIPageDownload(nullptr, CRect(0, 0, 1100, 700), 6, &resources, nullptr);
        page->setResultCallback(&PageResults::callback, &results);
        frame->addView(page);
        page->data = data.get();
    }

    void TearDown() override
    {
        // The workers have to stop before the folder is removed, or one could still be fetching
        // from it.
        if (page != nullptr)
            page->stopAndWaitForWorkers();
        std::error_code ignored;
        fs::remove_all(service.filesDir + "/" + folder, ignored);
    }

    // A location whose folder is the test's own, reached through /test/files with `options`
    // (none: served as static files).
    void addLocation(const std::string& name, const std::string& options = "", const std::string& host = "")
    {
        // Without options the path is the plain folder, say `/pages-x/`. With `delay=20` it
        // becomes `/test/files/delay=20/pages-x/`, so the service learns how to behave from the
        // path itself.
        const std::string path = options.empty() ? "/" + folder + "/" : "/test/files/" + options + "/" + folder + "/";
        catalogue->addLocation(name, host.empty() ? service.host : host, path);
    }

    // A VST3 product whose package the location lists and the service serves; returns the bytes.
    Bytes addServedProduct(int id, const std::string& name, const std::string& base, int location = 0,
                           size_t payload = 100)
    {
        // Several products can be added in one test, but the format must be there just once.
        // Rounds that clear the products keep the formats, and this check allows for that.
        if (data->formats.empty())
            catalogue->addFormat(3, "VST3", "vst3", true);
        catalogue->addProduct(id, name, 1, location, {base}, {3});
        const std::string file = base + ".vst3.mac64u2.ovpackage";
        const Bytes bytes = samplePackage(base, payload);
        writeBytes(service.filesDir + "/" + folder + "/" + file, bytes);
        // The offered size is the size of the good package. A test that changes the file
        // afterwards leaves this figure as it was.
        catalogue->offer(location, file, bytes.size());
        return bytes;
    }

    // Shows the page and runs its idle steps until the complete view shows.
    void runToCompletion()
    {
        page->setVisible(true, nullptr);
        // Waits for the worker's end as well as for the view, so the tests can read the lists in
        // `data` without a worker still writing to them.
        ASSERT_TRUE(waitUntil([&] {
            page->doIdleThings();
            return page->completeView->isVisible() && page->workers.running() == 0;
        }));
    }

    // Requests for `file` that the service has logged.
    size_t requestsFor(const std::string& file) const
    {
        // The log is read anew from the start on every call, so the count is always the total so
        // far and never an increase.
        std::ifstream log(service.logFile);
        size_t count = 0;
        for (std::string line; std::getline(log, line);) {
            if (line.find(" GET ") != std::string::npos && line.find("/" + folder + "/" + file) != std::string::npos)
                ++count;
        }
        return count;
    }

    // Waits for the log to show `count` requests (a line is written once its reply ended).
    size_t requestsFor(const std::string& file, size_t count) const
    {
        // The outcome of the wait is ignored on purpose: the count is read once more and returned,
        // so a failing check shows the real number of requests.
        waitUntil([&] { return requestsFor(file) >= count; });
        return requestsFor(file);
    }

    std::string stored(size_t position) const
    {
        // Position 0 gives `(0).ovpackage`. The folder is asked for on every call because it can
        // change during a test.
        return KQWIDataHelper::getDownloadFolder() + "/(" + std::to_string(position) + ").ovpackage";
    }

    // The bytes of every file in the download folder, partial files included.
    uint64_t bytesInDownloadFolder() const
    {
        uint64_t bytes = 0;
        std::error_code missing;
        // A folder that does not exist yet counts as empty, because the error code keeps the
        // iterator from throwing.
        for (const fs::directory_entry& entry : fs::directory_iterator(KQWIDataHelper::getDownloadFolder(), missing))
            bytes += entry.file_size(missing);
        return bytes;
    }

    // The names in the download folder, partial files included.
    std::vector<std::string> folderContents() const
    {
        std::vector<std::string> names;
        std::error_code missing;
        // A missing folder gives an empty list here too, so a check for "nothing left behind"
        // passes whether or not the folder itself remains.
        for (const fs::directory_entry& entry : fs::directory_iterator(KQWIDataHelper::getDownloadFolder(), missing))
            names.push_back(entry.path().filename().string());
        return names;
    }

    void click(const VSTGUI::CView* view)
    {
        const VSTGUI::CPoint centre = centreInFrame(view);
        frame.click(centre.x, centre.y);
    }

    void waitForProgress()
    {
        // Progress above zero means that bytes of the package have arrived. If the status lock
        // happens to be taken, `getStatus` gives an empty record with zero progress and the next
        // round simply looks again.
        ASSERT_TRUE(waitUntil([&] {
            page->doIdleThings();
            const DownloadStatus shown = page->getStatus();
            return shown.packageProgress > 0.0f && page->pauseButton->isVisible();
        }));
    }
};

} // namespace

// The second product is selected but has no package on offer. It must leave no gap in the numbers:
// the third product's package is stored at position 1, and the three lists in `data` line up with
// the files.
TEST_F(KQWIPageDownloadWorkerTest, WritesEveryOfferedPackageNumberedAfterTheDroppedOnes)
{
    addLocation("Release");
    const Bytes first = addServedProduct(1, "Aurora Reverb", "AuroraReverb");
    catalogue->addProduct(2, "Basalt Compressor", 1, 0, {"BasaltComp"}, {3});
    const Bytes third = addServedProduct(3, "Cinder Delay", "CinderDelay");

    runToCompletion();
    EXPECT_EQ(first, readBytes(stored(0)));
    EXPECT_EQ(third, readBytes(stored(1)));
    EXPECT_FALSE(fs::exists(stored(2)));
    EXPECT_EQ((std::vector<std::string>{"AuroraReverb.vst3.mac64u2.ovpackage", "CinderDelay.vst3.mac64u2.ovpackage"}),
              data->downloadedFiles);
    EXPECT_EQ((std::vector<std::string>{"Orvanta Aurora Reverb (VST3)", "Orvanta Cinder Delay (VST3)"}),
              data->downloadedLabels);
    EXPECT_EQ((std::vector<std::string>{stored(0), stored(1)}), data->downloadedPaths);
    EXPECT_TRUE(page->somethingDownloaded.load());
    EXPECT_EQ("Download complete", textOf(page->titleLabel));
    EXPECT_TRUE(page->installButton->isVisible());
    // Finishing reports no result by itself; the page waits for the user to press a button.
    EXPECT_TRUE(results.all().empty());
}

// A package gets five attempts. After four failures the fifth succeeds and the file is written;
// after five failures the package is given up, although the next request would have worked.
TEST_F(KQWIPageDownloadWorkerTest, FiveAttemptsPerPackageAndNoSixth)
{
    struct Case
    {
        const char* what;
        int failures;
        bool written;
    };
    const Case cases[] = {{"fails four times", 4, true}, {"fails five times", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied so that the list holds this round's product alone, at location 0 again.
        data->downloadLocations.clear();
        data->fileInfoMaps.clear();
        data->products.clear();
        data->downloadedPaths.clear();
        // Takes away the file of the round before, so that its existence below speaks for this
        // round.
        fs::remove_all(KQWIDataHelper::getDownloadFolder());
        // The key names the service's failure counter. Putting the number of failures into it
        // gives each round a counter that starts afresh.
        addLocation("Release",
                    "key=" + folder + std::to_string(c.failures) + ",failures=" + std::to_string(c.failures));
        const std::string base = "Flaky" + std::to_string(c.failures);
        const Bytes bytes = addServedProduct(1, base, base, 0, 200000);

        // A sixth request would be served and written.
        runToCompletion();
        EXPECT_EQ(c.written, fs::exists(stored(0)));
        EXPECT_EQ(c.written ? 1u : 0u, data->downloadedPaths.size());
        if (c.written) {
            EXPECT_EQ(bytes, readBytes(stored(0)));
            continue;
        }
        EXPECT_EQ("Something went wrong", textOf(page->titleLabel));
        EXPECT_EQ("1 packages couldn't get downloaded.", textOf(page->line1Label));
        EXPECT_EQ("Please check your internet connection.", textOf(page->line2Label));
        EXPECT_FALSE(page->installButton->isVisible());
    }
}

// Every kind of bad reply uses up all five attempts and leaves no file behind. They differ in the
// second line: a package that arrives in full but is wrong names its fault, while a reply of the
// wrong length is put down to the connection.
TEST_F(KQWIPageDownloadWorkerTest, BadRepliesCostTheirAttemptsAndNameTheFailure)
{
    struct Case
    {
        const char* what;
        std::string options;
        // Changes the served bytes; the list keeps the good package's size.
        void (*spoil)(Bytes& bytes);
        std::string line2;
    };
    // The first two rows keep the number of bytes, so the length is right and the content has to
    // give them away: one flipped byte in the middle, or nothing but the letter x. The other two
    // leave the file alone and have the service send more than was listed.
    const Case cases[] = {
        {"damaged bytes", "", [](Bytes& bytes) { bytes[bytes.size() / 2] ^= 0x5A; },
         "File corrupted.; Installer was corrupted."},
        {"no package", "", [](Bytes& bytes) { std::fill(bytes.begin(), bytes.end(), 'x'); },
         "Invalid Package; This is not a valid ovpackage file."},
        // Without a length the reply would count as complete; the bytes past the listed size
        // fail it, although the first ones form a good package.
        {"longer than listed", "trailing=100", [](Bytes&) {}, "Please check your internet connection."},
        // Each attempt ends at the first byte past the listed size rather than never.
        {"without end", "endless", [](Bytes&) {}, "Please check your internet connection."},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->downloadLocations.clear();
        data->fileInfoMaps.clear();
        data->products.clear();
        addLocation("Release", c.options);
        // A new name for each round, `Spoilt0`, `Spoilt1` and so on, keeps the requests of earlier
        // rounds out of this round's count.
        const std::string base = "Spoilt" + std::to_string(round++);
        // Offers the package while it is still good; its bytes are read back, spoilt and written
        // again below.
        addServedProduct(1, base, base);
        const std::string file = base + ".vst3.mac64u2.ovpackage";
        Bytes bytes = readBytes(service.filesDir + "/" + folder + "/" + file);
        c.spoil(bytes);
        writeBytes(service.filesDir + "/" + folder + "/" + file, bytes);

        runToCompletion();
        // Waits for the fifth log line, which may come slightly after the page has finished.
        EXPECT_EQ(5u, requestsFor(file, 5));
        EXPECT_TRUE(folderContents().empty());
        EXPECT_TRUE(data->downloadedPaths.empty());
        EXPECT_EQ(c.line2, textOf(page->line2Label));
        EXPECT_FALSE(page->somethingDownloaded.load());
    }
}

// A package that cannot be held in memory must not end the run or harm its neighbour, which is
// stored as usual.
TEST_F(KQWIPageDownloadWorkerTest, AListedSizeBeyondMemoryFailsThatPackageAlone)
{
    addLocation("Release");
    const Bytes good = addServedProduct(1, "Aurora Reverb", "AuroraReverb");
    catalogue->addProduct(2, "Huge Reverb", 1, 0, {"HugeReverb"}, {3});
    // 2 to the power of 62 bytes is about 4.6 billion gigabytes, more than any computer can
    // provide. No file of that name is served.
    catalogue->offer(0, "HugeReverb.vst3.mac64u2.ovpackage", uint64_t(1) << 62);

    runToCompletion();
    EXPECT_EQ(good, readBytes(stored(0)));
    EXPECT_EQ(std::vector<std::string>{stored(0)}, data->downloadedPaths);
    EXPECT_EQ("1 packages couldn't get downloaded.", textOf(page->line1Label));
    // The package fails before the service is asked for it.
    EXPECT_EQ(0u, requestsFor("HugeReverb.vst3.mac64u2.ovpackage"));
}

// With no other package written, the second line has room for the failure text, which the previous
// test could not show.
TEST_F(KQWIPageDownloadWorkerTest, ASizeBeyondMemoryAloneSaysSoInsteadOfBlamingTheConnection)
{
    addLocation("Release");
    // Added by hand because `addServedProduct`, which would do it, is not used here.
    catalogue->addFormat(3, "VST3", "vst3", true);
    catalogue->addProduct(2, "Huge Reverb", 1, 0, {"HugeReverb"}, {3});
    catalogue->offer(0, "HugeReverb.vst3.mac64u2.ovpackage", uint64_t(1) << 62);

    runToCompletion();
    EXPECT_TRUE(data->downloadedPaths.empty());
    EXPECT_EQ("Package too large.; The package does not fit in the memory of this computer.", textOf(page->line2Label));
}

namespace {

// Holds a reply until the test opens the gate; counts the requests.
struct ReplyGate
{
    void open()
    {
        {
            // The lock ends before the notification, so a thread that wakes up can take the mutex
            // straight away.
            std::lock_guard<std::mutex> lock(mutex);
            opened = true;
        }
        changed.notify_all();
    }

    // Guards `requests` and `opened`. The condition variable announces changes of both, so every
    // waiter has to check its own condition after waking.
    std::mutex mutex;
    std::condition_variable changed;
    int requests = 0;
    bool opened = false;
};

// Opens the gate on every way out of a test, before the service that waits at it stops.
struct OpenOnExit
{
    // A failed `ASSERT` returns from the test at once; without this the service's thread would sit
    // at the gate until its own time limit.
    ~OpenOnExit() { gate.open(); }
    ReplyGate& gate;
};

} // namespace

TEST_F(KQWIPageDownloadWorkerTest, PauseHoldsTheTransferAndResumeFinishesIt)
{
    // A service of the test's own holds the package until the page is paused, then sends it
    // whole: every report of the transfer comes while the page is paused.
    ReplyGate gate;
    // The service's handler reads these bytes by reference. They are filled in before the page is
    // shown, and therefore before the first request.
    Bytes served;
    WebService holding;
    // Declared last so that it is destroyed first: the gate opens, then the service stops, and
    // after that the bytes and the gate that its handler uses go.
    const OpenOnExit openOnExit{gate};
    holding.addRoute("GET", "/" + folder + "/SlowReverb.vst3.mac64u2.ovpackage",
                     [&](const WebRequest&, WebReply& reply) {
                         reply.contentType = "application/octet-stream";
                         reply.stream(static_cast<int64_t>(served.size()), [&](WebReplyStream& out) {
                             std::unique_lock<std::mutex> lock(gate.mutex);
                             // Tells the test that the request has arrived, so the test knows that
                             // a transfer is under way before it pauses.
                             ++gate.requests;
                             gate.changed.notify_all();
                             // Bounded, so that a test that never opens the gate fails rather than hangs.
                             gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.opened; });
                             // Released before the bytes are sent, so that the test can take the
                             // mutex during the transfer.
                             lock.unlock();
                             return out.write(served.data(), served.size());
                         });
                     });
    std::string error;
    // Port 0 lets the system choose a free one, which is why the location is added after the
    // start.
    ASSERT_TRUE(holding.start(service.certificateFile, service.keyFile, 0, error)) << error;
    addLocation("Release", "", "localhost:" + std::to_string(holding.port()));
    // This also writes the file below the shared service, but the location names the other host
    // and port, so the requests go to `holding`.
    served = addServedProduct(1, "Slow Reverb", "SlowReverb", 0, 1 << 20);
    page->setVisible(true, nullptr);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.requests > 0; }));
    }
    ASSERT_TRUE(waitUntil([&] {
        page->doIdleThings();
        return page->pauseButton->isVisible();
    }));

    click(page->pauseButton);
    ASSERT_TRUE(page->paused.load());
    // Opened after the pause is in force, so no byte of the package can arrive before it.
    gate.open();
    // The transfer's first report hands its bytes to the package's file, then waits while the
    // page is paused: it posts nothing, and nothing more is received.
    ASSERT_TRUE(waitUntil([&] { return bytesInDownloadFolder() > 0; }));
    // Reads the status under the lock itself. `getStatus` returns zero progress when the lock is
    // busy, and the check below would then pass without having seen anything.
    page->status.lock->lock();
    const float held = page->status.packageProgress;
    page->status.lock->unlock();
    EXPECT_EQ(0.0f, held) << "a report came while the page was paused";
    page->doIdleThings();
    EXPECT_FALSE(page->completeView->isVisible());

    click(page->pauseButton);
    ASSERT_TRUE(waitUntil([&] {
        page->doIdleThings();
        return page->completeView->isVisible();
    }));
    EXPECT_EQ(served, readBytes(stored(0)));
    // The counter is shared with the service's thread, so it is read under the gate's mutex.
    std::lock_guard<std::mutex> lock(gate.mutex);
    EXPECT_EQ(1, gate.requests) << "resuming goes on with the same transfer";
    EXPECT_EQ("Download complete", textOf(page->titleLabel));
}

// Whether the user cancels or the window closes, the run must end soon, leave no partial file and
// never show the complete view. The second package is never requested.
TEST_F(KQWIPageDownloadWorkerTest, CancelEndsTheRunWithoutCompletion)
{
    struct Case
    {
        const char* what;
        // Cancels as the user (Pause, then Cancel) or as the editor does when the window closes.
        bool byButtons;
    };
    for (const Case& c : {Case{"Cancel while paused", true}, Case{"window closed", false}}) {
        SCOPED_TRACE(c.what);
        data->downloadLocations.clear();
        data->fileInfoMaps.clear();
        data->products.clear();
        // The delay together with a package of 4 MiB keeps the first transfer going long enough to
        // be interrupted.
        addLocation("Release", "delay=20");
        addServedProduct(1, "Slow Delay", "SlowDelay", 0, 4 << 20);
        addServedProduct(2, "Slow Chorus", "SlowChorus", 0, 100);
        page->setVisible(true, nullptr);
        waitForProgress();

        const auto start = std::chrono::steady_clock::now();
        if (c.byButtons) {
            click(page->pauseButton);
            // Cancel is visible only while the page is paused, so the Pause click has to come
            // first.
            click(page->cancelButton);
            EXPECT_FALSE(page->cancelButton->isVisible());
            ASSERT_TRUE(waitUntil([&] {
                page->doIdleThings();
                return !results.all().empty();
            }));
            // The 1 is what the page reports for a cancelled run; going back gives 3 and
            // installing gives 2.
            EXPECT_EQ((std::vector<std::pair<int, int>>{{6, 1}}), results.all());
        } else {
            page->stopWorkers();
        }
        EXPECT_TRUE(page->workers.waitFor(10000));
        // Ending within five seconds shows that the worker breaks off the transfer and does not
        // wait for the rest of it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // One more idle step after the worker has ended, in case a late outcome would still bring
        // up the complete view.
        page->doIdleThings();
        EXPECT_FALSE(page->completeView->isVisible());
        EXPECT_NE(DownloadStatus::stateFinished, page->getStatus().state);
        EXPECT_TRUE(folderContents().empty());
        EXPECT_TRUE(data->downloadedPaths.empty());
        EXPECT_EQ(0u, requestsFor("SlowChorus.vst3.mac64u2.ovpackage"));
    }
}

// A write that fails differs from a bad reply: asking again would not help, so a single request is
// made and the partly written file is removed.
TEST_F(KQWIPageDownloadWorkerTest, AFailedWriteRemovesTheFileAndCostsNoFurtherAttempt)
{
    addLocation("Release");
    addServedProduct(1, "Large Reverb", "LargeReverb", 0, 100000);

    {
        // The payload of 100000 bytes does not compress, so the package is far above the limit of
        // 4096. The limit lasts for this block alone, and the checks run without it.
        const FileSizeLimit limit(4096);
        runToCompletion();
    }

    EXPECT_TRUE(folderContents().empty());
    EXPECT_TRUE(data->downloadedPaths.empty());
    EXPECT_EQ(1u, requestsFor("LargeReverb.vst3.mac64u2.ovpackage", 1));
    EXPECT_EQ("Error: Couldn't write to temp folder. (DownloadError1)", page->errorText);
    EXPECT_EQ("Error: Couldn't write to temp folder. (DownloadError1)", textOf(page->line2Label));
    EXPECT_FALSE(page->installButton->isVisible());
}

// The usual name of the download folder is taken beforehand, by a link or by a folder of another
// user. The page must choose another folder and still complete the download.
TEST_F(KQWIPageDownloadWorkerTest, ADownloadFolderThatIsNotPrivateIsPassedBy)
{
    struct Case
    {
        const char* what;
        // Returns false when the case cannot be set up, which the loop below treats according to
        // the user's rights.
        bool (*plant)(const std::string& folder, const std::string& elsewhere);
    };
    const Case cases[] = {{"link", plantLinkedFolder}, {"another user's folder", plantForeignFolder}};
    addLocation("Release");
    addServedProduct(1, "Aurora Reverb", "AuroraReverb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the folder of the round before, so that the name asked for next is the one the
        // page would use first.
        KQWIDataHelper::deleteTempFiles();
        const std::string usual = KQWIDataHelper::getDownloadFolder();
        const std::string elsewhere = root.path() + "/elsewhere";
        std::error_code ignored;
        // Both names must be free before the case is planted there.
        fs::remove_all(usual, ignored);
        fs::remove_all(elsewhere, ignored);
        fs::create_directories(root.at("/tmp"));
        if (!c.plant(usual, elsewhere)) {
            // Planting may need rights that an ordinary user lacks, so the case is passed over for
            // such a user. For the superuser there is no such excuse and the test fails.
            if (geteuid() == 0)
                ADD_FAILURE() << "cannot plant the case";
            continue;
        }
        // The lists may still hold the round before; the checks below expect this round's package
        // at index 0.
        data->downloadedPaths.clear();
        runToCompletion();
        // The package lies in a fresh folder of the user's own; nothing went through the name.
        ASSERT_EQ(1u, data->downloadedPaths.size());
        EXPECT_EQ(KQWIDataHelper::getDownloadFolder() + "/(0).ovpackage", data->downloadedPaths[0]);
        EXPECT_NE(usual, KQWIDataHelper::getDownloadFolder());
        EXPECT_TRUE(fs::exists(data->downloadedPaths[0]));
        // For the link, this would be the file written through it into the place it points to.
        EXPECT_FALSE(fs::exists(elsewhere + "/(0).ovpackage", ignored));
        EXPECT_FALSE(fs::exists(usual + "/(0).ovpackage", ignored));
    }
    KQWIDataHelper::deleteTempFiles();
}

// The two packages come from different hosts and folders within one run, so the worker has to take
// both from the entry and not keep those of the first package.
TEST_F(KQWIPageDownloadWorkerTest, BetaAndReleasePackagesComeFromTheirOwnLocationsInOneRun)
{
    addLocation("Release");
    // The same service under a second host name, with a folder of its own.
    catalogue->addLocation("Beta", "127.0.0.1:" + std::to_string(service.port), "/" + folder + "/beta/");
    fs::create_directories(service.filesDir + "/" + folder + "/beta");
    const Bytes release = addServedProduct(1, "Aurora Reverb", "AuroraReverb");
    // The format with id 3 already exists, because `addServedProduct` added it for the product
    // above.
    catalogue->addProduct(24, "Wisp Granular", 1, 1, {"WispGranular"}, {3});
    const Bytes beta = samplePackage("WispGranular");
    writeBytes(service.filesDir + "/" + folder + "/beta/WispGranular.vst3.mac64u2.ovpackage", beta);
    catalogue->offer(1, "WispGranular.vst3.mac64u2.ovpackage", beta.size());

    runToCompletion();
    EXPECT_EQ(release, readBytes(stored(0)));
    EXPECT_EQ(beta, readBytes(stored(1)));
    EXPECT_EQ((std::vector<std::string>{"Orvanta Aurora Reverb (VST3)", "Orvanta Wisp Granular (Beta) (VST3)"}),
              data->downloadedLabels);
}

// The sample catalogue as the demo serves it: every product and every format, for one platform.
class KQWIPageDownloadSampleCatalogueTest : public KQWIPageDownloadWorkerTest, public ::testing::WithParamInterface<int>
{};

TEST_P(KQWIPageDownloadSampleCatalogueTest, DownloadsEveryListedPackage)
{
    if (service.catalogueDir.empty())
        GTEST_SKIP() << "the fixture serves no sample catalogue";
    // The login is held in an object shared by the whole process. It is needed for fetching the
    // catalogue and is cleared straight afterwards.
    UserData::instance().username = SampleCatalogue::demoEmail;
    UserData::instance().pass = SampleCatalogue::demoPassword;
    data->sendCredentials = true;
    // Fills `data` from the service; the formats and products ticked below do not exist before
    // this.
    ASSERT_EQ(0, data->getMetadata());
    UserData::instance().username.clear();
    UserData::instance().pass.clear();
    for (Product& product : data->products)
        product.selected = true;
    for (Format& format : data->formats)
        format.selected = true;
    // Set before the list is built, since the same selections give different packages for
    // different platforms.
    data->destinationPlatform = GetParam();

    const size_t listed = KQWIPageDownload::buildDownloadList(*data).size();
    // Without this an empty list would pass, as zero downloads would equal zero listed packages.
    EXPECT_GT(listed, 0u);
    runToCompletion();
    // On failure the first line is printed as well, as it tells how many packages did not arrive.
    EXPECT_EQ("Download complete", textOf(page->titleLabel)) << textOf(page->line1Label);
    EXPECT_EQ(listed, data->downloadedPaths.size());
}

// The numbers are values of `destinationPlatform`. The list tests use 0 with Mac packages, 2 with
// Windows packages and 4 with Venue.
INSTANTIATE_TEST_SUITE_P(Platforms, KQWIPageDownloadSampleCatalogueTest, ::testing::Values(0, 2, 3, 4));
