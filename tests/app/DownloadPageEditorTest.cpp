/*
 * Drives the editor by reporting page results, as its pages would, and checks which page is
 * current, which is visible and what the download page shows. The run has nothing to fetch, so it
 * can complete without a server.
 */
#include "app/WebInstallerUI.h"

#include "pages/KQWIPageDownload.h"
#include "catalogue/WebInstallerData.h"
#include "tests/app/TestEditor.h"
#include "tests/support/TempRoot.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class DownloadPageEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on an editor that did not
        // open.
        ASSERT_TRUE(editor.openWithoutBus());
        // A selected product that no file list offers: the run has nothing to fetch.
        Product& product = editor.addReverb(3);
        editor.getData()->formats.back().selected = true;
        product.packageBaseNames = {"Reverb"};
        product.selected = true;
    }

    void TearDown() override { editor.close(); }

    void report(int page, int result) { WebInstallerUI::pageResultCallback(&editor, page, result); }

    TempRoot root;
    TestEditor editor;
};

} // namespace

TEST_F(DownloadPageEditorTest, TheDownloadResultShowsThePageWhoseIdleStepIsTheEditors)
{
    KQWIPageDownload* page = editor.downloadPage();
    ASSERT_NE(nullptr, page);
    // This result already gives the page its data, but must not show it yet.
    report(3, 0);
    EXPECT_EQ(editor.getData(), page->data);
    EXPECT_FALSE(page->isVisible());

    // Result 4 of page 5 leads to page 6, the download page.
    report(5, 4);
    ASSERT_EQ(6, editor.getCurrentPage());
    EXPECT_TRUE(page->isVisible());
    // The page's idle step comes with the editor's, every 81 ms.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!page->completeView->isVisible() && std::chrono::steady_clock::now() < limit) {
        // The editor's clock is advanced by hand, while the limit and the sleep use real time: the
        // sleep lets other threads proceed, and the limit ends a run that never completes.
        editor.clock += 81;
        editor.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(page->completeView->isVisible());
    EXPECT_EQ("Download complete", page->titleLabel->getText().getString());

    // Nothing was written, so Go back leaves at once.
    report(6, KQWIPageDownload::resultGoBack);
    EXPECT_EQ(5, editor.getCurrentPage());
    EXPECT_FALSE(page->isVisible());
}
