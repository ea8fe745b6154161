#include "ui/KQWIPageQueryUpdatedPackages.h"

#include "tests/ui/PageTestFixture.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIProgressBar.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQPackage.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using VSTGUI::CRect;

namespace {

// The smallest version list the scan needs: 1.0.0, older than the 2.0.0 on offer, so a scanned
// product counts as updatable.
const char* const plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                          "<key>CFBundleShortVersionString</key><string>1.0.0</string></dict></plist>";

class KQWIPageQueryUpdatedPackagesTest : public PageTestFixture
{
protected:
    KQWIPageQueryUpdatedPackages* page = nullptr;

    void SetUp() override
    {
        page = addPage(new KQWIPageQueryUpdatedPackages(nullptr, CRect(0, 0, 1100, 700), 14, &resources, nullptr));
    }

    // One VST3 product per name at the only download location, each installed with version
    // 1.0.0 while the list offers 2.0.0. Returns the plug-in bundle's folder of each.
    std::vector<std::string> addInstalledProducts(const std::vector<std::string>& names)
    {
        DownloadLocation location;
        // The id doubles as the index into fileInfoMaps, which is why that list gets exactly one
        // entry.
        location.id = 0;
        data->downloadLocations.push_back(location);
        data->fileInfoMaps.resize(1);
        std::vector<std::string> folders;
        for (const std::string& name : names) {
            Product product(static_cast<int32_t>(data->products.size()), name.c_str(), name.c_str(), false, true, -1);
            product.packageBaseNames = {name};
            data->products.push_back(product);
            FileInfoEntry entry;
            entry.Package = name + ".vst3.mac64.ovpackage";
            entry.Filenames = {name + ".vst3"};
            entry.Version = "2.0.0";
            // The path is location, then package base name, then package file name. The base name
            // must equal the one in packageBaseNames for the product to be linked to its entry.
            data->fileInfoMaps[0][name][entry.Package] = entry;
            const std::string folder = KQWIDataHelper::getRootPath(locationVST3, 0, "") + "/" + name + ".vst3";
            // Only the folders are made. Each test supplies Contents/Info.plist itself, as a plain
            // file or as a pipe.
            std::filesystem::create_directories(folder + "/Contents");
            folders.push_back(folder);
        }
        // The pointers go into the downloadLocations vector, so adding another location afterwards
        // could move it and leave them dangling.
        for (Product& product : data->products)
            product.downloadLocation = &data->downloadLocations[0];
        return folders;
    }

    // Shows the page with two products whose first version list is a pipe: the scan waits
    // there until the test writes it. Returns the pipe's writing end, -1 on failure.
    int showWithScanWaitingAtTheFirstProduct()
    {
        const std::vector<std::string> folders = addInstalledProducts({"Alpha", "Beta"});
        const std::string pipe = folders[0] + "/Contents/Info.plist";
        if (mkfifo(pipe.c_str(), 0600) != 0)
            return -1;
        std::ofstream(folders[1] + "/Contents/Info.plist") << plist;
        page->setVisible(true, nullptr);
        return open(pipe.c_str(), O_WRONLY);
    }

    // Lets the waiting scan go on after a cancel: it reads the first product and stops before
    // the second.
    void expectScanStoppedAfterTheFirstProduct(int writer)
    {
        ASSERT_EQ(static_cast<ssize_t>(std::strlen(plist)), write(writer, plist, std::strlen(plist)));
        close(writer);

        ASSERT_TRUE(results.waitFor(1));
        EXPECT_EQ((std::vector<std::pair<int, int>>{{14, 1}}), results.all());
        EXPECT_EQ(1u, data->products[0].installedPackageFormats.size()) << "found before the cancel";
        EXPECT_TRUE(data->products[1].installedPackageFormats.empty());
        EXPECT_FALSE(data->cancelQuery.load());
    }
};

TEST_F(KQWIPageQueryUpdatedPackagesTest, BuildsHiddenWithTheProgressDisplay)
{
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ("Check for Updates", page->titleLabel->getText().getString());
    EXPECT_EQ(CRect(0, 0, 1100, 116), page->titleLabel->getViewSize());
    const CRect frameRect = page->progressFrame->getViewSize();
    // 353 centres a frame 394 points wide on the page: (1100 - 394) / 2.
    EXPECT_EQ(353, frameRect.left);
    EXPECT_EQ(156, frameRect.top);
    const CRect bar = page->progressBar->getViewSize();
    EXPECT_EQ(CRect(frameRect.left + 2, frameRect.top + 3, frameRect.right - 2, frameRect.bottom - 2), bar);
    // The status text lies over the bar, in the same rectangle.
    EXPECT_EQ(bar, page->statusLabel->getViewSize());
    EXPECT_EQ(CRect(652, bar.bottom + 32, 756, bar.bottom + 68), page->cancelButton->getViewSize());
    EXPECT_FALSE(page->cancelButton->isVisible());
}

TEST_F(KQWIPageQueryUpdatedPackagesTest, EachShowRunsOneScanThatReportsOne)
{
    const std::vector<std::string> folders = addInstalledProducts({"Alpha"});
    std::ofstream(folders[0] + "/Contents/Info.plist") << plist;
    // Leftovers of an earlier scan, set by hand so that the zeros below prove a reset and not just
    // a fresh page.
    page->shownProgress = 0.5;
    page->progressBar->value = 0.5f;

    page->setVisible(true, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(0.0, page->shownProgress);
    EXPECT_EQ(0.0f, page->progressBar->value);
    EXPECT_EQ("In Progress", page->statusLabel->getText().getString());
    EXPECT_TRUE(page->cancelButton->isVisible());
    ASSERT_TRUE(results.waitFor(1));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{14, 1}}), results.all());
    EXPECT_TRUE(data->products[0].installed[17].updateAvailable);
    EXPECT_EQ("1.0.0", data->products[0].installed[17].installedVersion);

    page->setVisible(false, nullptr);
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(page->cancelButton->isVisible());
    page->setVisible(true, nullptr);
    // The count runs over the whole test, so waiting for two means that the second showing started
    // a scan of its own.
    ASSERT_TRUE(results.waitFor(2));
}

TEST_F(KQWIPageQueryUpdatedPackagesTest, IdleStepCreepsTheBarWithTheScanProgress)
{
    data->setProgress(0.5f);
    page->doIdleThings();
    EXPECT_FLOAT_EQ(0.5f, page->progressBar->value);
    page->doIdleThings();
    EXPECT_NEAR(0.51, page->progressBar->value, 1e-6);

    // The lock busy, or no catalogue: the bar stands.
    data->progressMutex.lock();
    page->doIdleThings();
    data->progressMutex.unlock();
    EXPECT_NEAR(0.51, page->progressBar->value, 1e-6);
    page->data = nullptr;
    page->doIdleThings();
    EXPECT_NEAR(0.51, page->progressBar->value, 1e-6);
}

TEST_F(KQWIPageQueryUpdatedPackagesTest, CancelStopsTheScanAtItsNextCheck)
{
    const int writer = showWithScanWaitingAtTheFirstProduct();
    ASSERT_GE(writer, 0);
    const CRect button = page->cancelButton->getViewSize();
    frame.click(button.left + 10, button.top + 10);
    frame.click(button.left + 10, button.top + 10);
    EXPECT_TRUE(data->cancelQuery.load());
    expectScanStoppedAfterTheFirstProduct(writer);
}

// What the editor's close does before it waits for the page's worker.
TEST_F(KQWIPageQueryUpdatedPackagesTest, StopWorkersStopsTheScanAtItsNextCheck)
{
    const int writer = showWithScanWaitingAtTheFirstProduct();
    ASSERT_GE(writer, 0);
    page->stopWorkers();
    EXPECT_EQ(1, page->workers.running());
    expectScanStoppedAfterTheFirstProduct(writer);
    EXPECT_TRUE(page->workers.waitFor(30000));
}

TEST_F(KQWIPageQueryUpdatedPackagesTest, CancelWithoutDataDoesNothing)
{
    // This clears the page's pointer only; the fixture's data lives on, and its flag is what the
    // last check reads.
    page->data = nullptr;
    page->cancelButton->setVisible(true);
    page->setVisible(true, nullptr);
    ASSERT_TRUE(results.waitFor(1));
    const CRect button = page->cancelButton->getViewSize();
    frame.click(button.left + 10, button.top + 10);
    EXPECT_FALSE(data->cancelQuery.load());
}

TEST_F(KQWIPageQueryUpdatedPackagesTest, PageMatchesItsReferenceImage)
{
    page->setVisible(true, nullptr);
    ASSERT_TRUE(results.waitFor(1));
    // Set after the scan has reported, so the picture doesn't depend on how far the scan had moved
    // the bar.
    page->progressBar->value = 0.42f;
    expectReference("page_update_scan");
}

} // namespace
