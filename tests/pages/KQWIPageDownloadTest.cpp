/*
 * Drives the download page on an off-screen frame without a server. The tests put status records
 * or a final outcome into the page, run its idle step by hand and read the labels, buttons and
 * views that result. The order matters: the record or the outcome goes in first, and the views are
 * read after `doIdleThings` has run. Where a test needs the page shown, nothing is selected, so
 * the worker ends by itself and the records that follow come from the test alone.
 */
#include "pages/KQWIPageDownload.h"

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/PageResults.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/UITestFrame.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/TempRoot.h"
#include "platform/appkit/ModalAlert.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using VSTGUI::CRect;

namespace {

std::string textOf(const VSTGUI::CTextLabel* label)
{
    return label->getText().getString();
}

std::string titleOf(const CKQWIKickButton* button)
{
    return textOf(button->titleLabel);
}

// Builds the record a worker would post in the middle of a run. Speed is in megabytes per second
// and both progress values are fractions, so 0.27 stands for 27%; values out of range are passed
// on unchanged, as some cases need them.
DownloadStatus running(double downloadedMB, double totalMB, int elapsed, double speed, float total, float package,
                       const std::string& name)
{
    DownloadStatus record;
    record.downloadedMB = downloadedMB;
    record.totalMB = totalMB;
    record.elapsedSeconds = elapsed;
    record.speedMBs = speed;
    record.totalProgress = total;
    record.packageProgress = package;
    record.name = name;
    record.state = DownloadStatus::stateRunning;
    // Marks the record as fresh for the idle step. The completion test clears it again to show
    // that the final texts do not depend on it.
    record.updated = true;
    return record;
}

class KQWIPageDownloadTest : public ::testing::Test
{
protected:
    // The frame is declared after the resources and the data, so the views it owns are destroyed
    // while both still exist.
    TempRoot root;
    NoSystemBus bus;
    KQWIResources resources;
    std::unique_ptr<WebInstallerData> data;
    UITestFrame frame{CRect(0, 0, 1100, 700)};
    KQWIPageDownload* page = nullptr;
    PageResults results;

    void SetUp() override
    {
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
        // The 6 is the page id, which comes back as the first number of every result the page
        // reports in these tests.
        page = new KQWIPageDownload(nullptr, CRect(0, 0, 1100, 700), 6, &resources, nullptr);
        page->setResultCallback(&PageResults::callback, &results);
        frame->addView(page);
        // Must be set before the page is shown, because showing it starts the worker that reads
        // the catalogue.
        page->data = data.get();
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so no worker can still be using `data`
        // or `results` when they go.
        page->stopAndWaitForWorkers();
        // The handler is shared by the whole process and a test's handler captures that test's
        // local variables, so it must not outlive the test.
        ModalAlert::setHandler(nullptr);
    }

    // Shows the page as the editor does; with nothing selected the worker finishes at once,
    // leaving the complete view.
    void showAndFinish()
    {
        page->setVisible(true, nullptr);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Both conditions are needed: the worker may have ended before an idle step has shown its
        // outcome. The time limit turns a hang into the failed assertion below.
        while ((page->workers.running() != 0 || !page->completeView->isVisible())
               && std::chrono::steady_clock::now() < limit) {
            page->doIdleThings();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(page->completeView->isVisible());
    }

    void click(const VSTGUI::CView* view)
    {
        // The click goes through the frame at the button's position, so it takes the same way as a
        // user's click instead of calling the page directly.
        const VSTGUI::CPoint centre = centreInFrame(view);
        frame.click(centre.x, centre.y);
    }

    void expectReference(const std::string& name)
    {
        std::string message;
        // The comparison yields a measure of difference, and a small one below 0.002 is accepted
        // so that the images need not match exactly.
        EXPECT_LT(compareWithReference(frame.get(), KQ_PAGES_TEST_DATA, name, message), 0.002) << message;
    }
};

} // namespace

// One page takes all the records in turn, so each record also has to replace every text that the
// previous one left.
TEST_F(KQWIPageDownloadTest, IdleStepTurnsTheStatusIntoBarsAndTexts)
{
    struct Case
    {
        const char* what;
        DownloadStatus record;
        std::string total;
        std::string file;
        std::string downloaded;
        std::string elapsed;
        std::string remaining;
        std::string speed;
    };
    // The first row leaves 45.66 - 12.34 = 33.32 MB, which at 2.5 MB/s takes 13 seconds. In the
    // second, 0.25 MB/s is shown as 0.25 * 1024 = 256.0 KB/s, the remaining 2 MB take 8 seconds,
    // and 0.999 gives 99% because percentages are cut, not rounded. The third shows an elapsed
    // time of 0 as one second and a speed of 0 as no time remaining. The fourth caps 1.2 and 37.0
    // at 100% and brings in the hours at 3600 seconds. The last turns NaN into 0%.
    const Case cases[] = {
        {"megabytes per second", running(12.34, 45.66, 75, 2.5, 0.27f, 0.5f, "Orvanta Fjord EQ (VST3)"), "Total: 27%",
         "Orvanta Fjord EQ (VST3): 50%", "12.3 MB / 45.7 MB", "01:15\n", "00:13\n", "2.5 MB / s"},
        {"below 1 MB/s in KB/s", running(1.0, 3.0, 4, 0.25, 0.33f, 0.999f, "OVShell"), "Total: 33%", "OVShell: 99%",
         "1.0 MB / 3.0 MB", "00:04\n", "00:08\n", "256.0 KB / s"},
        {"no speed, no time yet", running(0.0, 3.0, 0, 0.0, 0.0f, 0.0f, "Initializing"), "Total: 0%",
         "Initializing: 0%", "0.0 MB / 3.0 MB", "00:01\n", "00:00\n", "0.0 KB / s"},
        {"past the end of a small file", running(3.5, 3.0, 3600, 1.0, 1.2f, 37.0f, "Tiny"), "Total: 100%", "Tiny: 100%",
         "3.5 MB / 3.0 MB", "01:00:00\n", "00:00\n", "1.0 MB / s"},
        {"no number", running(0.0, 0.0, 1, 0.0, NAN, NAN, "Odd"), "Total: 0%", "Odd: 0%", "0.0 MB / 0.0 MB", "00:01\n",
         "00:00\n", "0.0 KB / s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->updateStatus(c.record);
        page->doIdleThings();
        EXPECT_TRUE(page->progressView->isVisible());
        EXPECT_TRUE(page->detailsView->isVisible());
        EXPECT_FALSE(page->completeView->isVisible());
        EXPECT_EQ(c.total, textOf(page->totalLabel));
        EXPECT_EQ(c.file, textOf(page->fileLabel));
        EXPECT_EQ(c.downloaded, textOf(page->downloadedValue));
        EXPECT_EQ(c.elapsed, textOf(page->elapsedValue));
        EXPECT_EQ(c.remaining, textOf(page->remainingValue));
        EXPECT_EQ(c.speed, textOf(page->speedValue));
        // The bars get their own range checks because the texts could be right while a bar is not.
        // A NaN would fail these comparisons too.
        EXPECT_GE(page->totalBar->value, 0.0f);
        EXPECT_LE(page->totalBar->value, 1.0f);
        EXPECT_GE(page->packageBar->value, 0.0f);
        EXPECT_LE(page->packageBar->value, 1.0f);
    }
}

// The idle step must not wait for the status lock. When the lock is taken, `getStatus` hands back
// an empty record and the views keep what they showed before.
TEST_F(KQWIPageDownloadTest, BusyStatusLockSkipsTheUpdate)
{
    page->updateStatus(running(1.0, 2.0, 1, 1.0, 0.5f, 0.5f, "First"));
    page->doIdleThings();
    // Stands in for a worker that is just writing its status.
    page->status.lock->lock();
    DownloadStatus busy = page->getStatus();
    page->doIdleThings();
    page->status.lock->unlock();
    // A state of `stateNone` is how a caller can tell "could not look" from a real record.
    EXPECT_EQ(DownloadStatus::stateNone, busy.state);
    EXPECT_EQ("", busy.name);
    EXPECT_EQ("First: 50%", textOf(page->fileLabel));
    EXPECT_TRUE(page->detailsView->isVisible());
}

// The outcome is chosen from three things: the installation type, whether everything went well,
// and how many packages succeeded. The type has to be set before `finalizeDownloadPage` runs.
TEST_F(KQWIPageDownloadTest, CompletionTextsTellTheOutcome)
{
    struct Case
    {
        const char* what;
        int installationType;
        bool allOk;
        uint64_t failed;
        int succeeded;
        std::string errorText;
        std::string title;
        std::string line1;
        std::string line2;
        std::string button;
        bool installShown;
    };
    const std::string installDone = "Your custom product bundle has been successfully downloaded.";
    const std::string installNext = "Click 'Install' to install all selected products on this computer.";
    // With some packages written, the second line counts them and the failure text is not shown,
    // as in the third row. With none written, the second line is the failure text, or the hint
    // about the connection if that text is empty, and the button is hidden while keeping its
    // title.
    const Case cases[] = {
        {"all ok, install", 0, true, 0, 3, "", "Download complete", installDone, installNext, "Install", true},
        {"all ok, export", 1, true, 0, 3, "", "Download complete",
         "Your custom product bundle has been successfully downloaded and is now ready for export.",
         "Click 'Save As' and navigate to the drive you will use to transfer your bundle to a different system.",
         "Save As", true},
        {"partly failed, install", 0, false, 1, 2, "File corrupted.; Installer was corrupted.", "Something went wrong",
         "1 packages couldn't get downloaded.",
         "Click 'Install' to install the 2 successfully downloaded package(s) on this computer.", "Install", true},
        {"partly failed, export", 1, false, 2, 1, "", "Something went wrong", "2 packages couldn't get downloaded.",
         "Click 'Save As' and navigate to the drive you will use to transfer the 1 successfully downloaded "
         "package(s) on this computer.",
         "Save As", true},
        {"nothing written, with a failure text", 0, false, 3, 0,
         "Error: Couldn't write to temp folder. (DownloadError1)", "Something went wrong",
         "3 packages couldn't get downloaded.", "Error: Couldn't write to temp folder. (DownloadError1)", "Install",
         false},
        {"nothing written, no failure text", 1, false, 3, 0, "", "Something went wrong",
         "3 packages couldn't get downloaded.", "Please check your internet connection.", "Save As", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->installationType = c.installationType;
        page->errorText = c.errorText;
        DownloadStatus record = running(7.5, 7.5, 125, 1.0, 1.0f, 1.0f, "Last");
        // The size and the elapsed time must come from the last record even if an idle step has
        // already taken it. Here 125 seconds become 02:05.
        record.updated = false;
        page->updateStatus(record);
        page->finalizeDownloadPage(c.allOk, c.failed, c.succeeded);
        page->doIdleThings();
        EXPECT_TRUE(page->completeView->isVisible());
        EXPECT_FALSE(page->progressView->isVisible());
        EXPECT_FALSE(page->detailsView->isVisible());
        EXPECT_EQ(c.title, textOf(page->titleLabel));
        EXPECT_EQ(c.line1, textOf(page->line1Label));
        EXPECT_EQ(c.line2, textOf(page->line2Label));
        EXPECT_EQ(c.button, titleOf(page->installButton));
        EXPECT_EQ(c.installShown, page->installButton->isVisible());
        EXPECT_EQ("7.5 MB", textOf(page->completeSizeValue));
        EXPECT_EQ("02:05\n", textOf(page->completeElapsedValue));
    }

    // Import/Install changes neither line of a good run.
    data->installationType = 2;
    page->finalizeDownloadPage(true, 0, 3);
    page->doIdleThings();
    EXPECT_EQ("Download complete", textOf(page->titleLabel));
    // This text is left over from the last row of the table, which is how the test sees that the
    // line was not touched.
    EXPECT_EQ("3 packages couldn't get downloaded.", textOf(page->line1Label));
    // The last row had hidden the button, so this also shows that a good run brings it back.
    EXPECT_TRUE(page->installButton->isVisible());
}

// Goes through the page's buttons in one sitting: Pause and Resume during a run, then Back and
// Install on the complete view.
TEST_F(KQWIPageDownloadTest, PauseTogglesResumeAndCancelWhileTheBackButtonAsksFirst)
{
    showAndFinish();
    // A running record brings back the details view, and with it the Pause button, after the run
    // has already finished.
    page->updateStatus(running(1.0, 2.0, 1, 1.0, 0.5f, 0.5f, "Orvanta Fjord EQ (VST3)"));
    page->doIdleThings();
    ASSERT_TRUE(page->pauseButton->isVisible());
    EXPECT_FALSE(page->cancelButton->isVisible());

    click(page->pauseButton);
    EXPECT_TRUE(page->paused.load());
    EXPECT_EQ("Resume", titleOf(page->pauseButton));
    EXPECT_TRUE(page->cancelButton->isVisible());
    click(page->pauseButton);
    EXPECT_FALSE(page->paused.load());
    EXPECT_EQ("Pause", titleOf(page->pauseButton));
    EXPECT_FALSE(page->cancelButton->isVisible());
    // Pausing and resuming stay within the page; no result is reported for them.
    EXPECT_TRUE(results.all().empty());

    page->finalizeDownloadPage(true, 0, 1);
    page->doIdleThings();
    ASSERT_TRUE(page->completeView->isVisible());
    std::vector<std::string> asked;
    // The index of the pressed button: 0 is Cancel and 1 is Ok. The handler captures it by
    // reference, so changing it later changes the next answer.
    int answer = 0;
    ModalAlert::setHandler(
        [&](const std::string& message, const std::string& informative, const std::vector<std::string>& buttons) {
            asked.push_back(message + "|" + informative);
            EXPECT_EQ((std::vector<std::string>{"Cancel", "Ok"}), buttons);
            return answer;
        });
    // With nothing written it leaves at once.
    click(page->backButton);
    EXPECT_TRUE(asked.empty());
    // Set by hand, since the worker had nothing to write. It is what makes Back ask first.
    page->somethingDownloaded = true;
    click(page->backButton);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("Warning|When you go back the last downloaded data will be lost.", asked[0]);
    answer = 1;
    click(page->backButton);
    click(page->installButton);
    // The first pair is Back with nothing written, the second is Back confirmed with Ok, and the
    // third is Install. Back answered with Cancel left no result, so four clicks give three pairs.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{6, 3}, {6, 3}, {6, 2}}), results.all());
}

TEST_F(KQWIPageDownloadTest, EmptySelectionCompletesWithNothingFailed)
{
    showAndFinish();
    EXPECT_EQ("Download complete", textOf(page->titleLabel));
    EXPECT_EQ("Your custom product bundle has been successfully downloaded.", textOf(page->line1Label));
    // The button shows although no package was written: an empty selection counts as a good run,
    // unlike a run in which every package failed.
    EXPECT_TRUE(page->installButton->isVisible());
    EXPECT_FALSE(page->somethingDownloaded.load());
    EXPECT_TRUE(data->downloadedPaths.empty());
}

// Covers layout and drawing, which the text checks cannot see, with one image for the running view
// and one for the complete view.
TEST_F(KQWIPageDownloadTest, ViewsMatchTheirReferenceImages)
{
    showAndFinish();
    page->updateStatus(running(96.4, 256.0, 83, 1.16, 0.376f, 0.62f, "Orvanta Channel Strip Mixer (VST3)"));
    page->doIdleThings();
    expectReference("page_download_running");

    DownloadStatus last = running(256.0, 256.0, 221, 1.16, 1.0f, 1.0f, "Orvanta (PDF Manual)");
    page->updateStatus(last);
    page->errorText.clear();
    // One package failed and eleven were written, so the image holds the failure title together
    // with the Install button.
    page->finalizeDownloadPage(false, 1, 11);
    page->doIdleThings();
    expectReference("page_download_complete");
}
