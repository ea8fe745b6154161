#include "app/WebInstallerUI.h"

#include "pages/KQWIPageDownload.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The real editor with the real download page.
class DownloadEditor : public WebInstallerUI
{
public:
    KQWIPageDownload* downloadPage() const { return pageDownload; }
    uint32_t clock = 100000;

protected:
    uint32_t nowTicks() override { return clock; }
};

class DownloadPageEditorTest : public ::testing::Test
{
protected:
    NoSystemBus bus;

    void SetUp() override
    {
        UserData::instance().agreement = false;
        KQWIDataHelper::mkdirRecursive(KQWIDataHelper::getDataCachePath(), 0755);
        ASSERT_TRUE(editor.open(nullptr));
        // A selected product that no file list offers: the run has nothing to fetch.
        WebInstallerData* data = editor.getData();
        DownloadLocation& location = data->downloadLocations.emplace_back();
        location.id = 0;
        std::strcpy(location.name, "Release");
        data->fileInfoMaps.resize(1);
        data->vendors.emplace_back(1, "Orvanta");
        data->formats.emplace_back(3, "VST3", "vst3").selected = true;
        Product& product = data->products.emplace_back(1, "Reverb", "Reverb", false, false, 1);
        product.formatIds = {3};
        product.packageBaseNames = {"Reverb"};
        product.downloadLocation = &data->downloadLocations[0];
        product.selected = true;
    }

    void TearDown() override { editor.close(); }

    void report(int page, int result) { WebInstallerUI::pageResultCallback(&editor, page, result); }

    TempRoot root;
    DownloadEditor editor;
};

} // namespace

TEST_F(DownloadPageEditorTest, TheDownloadResultShowsThePageWhoseIdleStepIsTheEditors)
{
    KQWIPageDownload* page = editor.downloadPage();
    ASSERT_NE(nullptr, page);
    report(3, 0);
    EXPECT_EQ(editor.getData(), page->data);
    EXPECT_FALSE(page->isVisible());

    report(5, 4);
    ASSERT_EQ(6, editor.getCurrentPage());
    EXPECT_TRUE(page->isVisible());
    // The page's idle step comes with the editor's, every 81 ms.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!page->completeView->isVisible() && std::chrono::steady_clock::now() < limit) {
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
