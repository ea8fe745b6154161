// The installation page's workers against the real helper on the private bus of
// tests/support/system-bus.sh: downloaded packages, an export to a bundle and its import, a
// Venue export. Runs in the client bundle of HelperClientIntegrationTest.cpp, which the helper
// admits.
#include "pages/KQWIPageInstallation.h"

#include "tests/integration/ClientSandbox.h"
#include "tests/pages/InstallationPageFixture.h"
#include "tests/support/PageResults.h"
#include "tests/support/UITestFrame.h"
#include "ui/KQWIPageIds.h"
#include "ui/KQWIResources.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "catalogue/WebInstallerData.h"
#include "platform/foundation/SystemRoot.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every entry below a folder: its permission bits and, for a file, its bytes.
std::map<std::string, std::string> tree(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string mode = std::to_string(static_cast<unsigned>(entry.status().permissions()));
        const std::vector<uint8_t> bytes =
            entry.is_regular_file() ? readBytes(entry.path().string()) : std::vector<uint8_t>();
        entries[fs::relative(entry.path(), folder).string()] = mode + ":" + std::string(bytes.begin(), bytes.end());
    }
    return entries;
}

class InstallationRoadTest : public ::testing::Test
{
protected:
    std::string root;
    std::string vst3;
    KQWIResources resources;
    PageResults results;
    std::unique_ptr<WebInstallerData> data;
    std::unique_ptr<UITestFrame> frame;
    RecordingInstallationPage* page = nullptr;

    void SetUp() override
    {
        if (!sandbox.enter("InstallationRoadTest"))
            GTEST_SKIP() << "needs the private bus of tests/support/system-bus.sh";
        root = sandbox.root;
        vst3 = systemRootPath("/Library/Audio/Plug-Ins/VST3");
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
        frame = std::make_unique<UITestFrame>(VSTGUI::CRect(0, 0, 1100, 700));
        page = new RecordingInstallationPage(nullptr, VSTGUI::CRect(0, 0, 1100, 700), pageIdInstallation, &resources,
                                             nullptr);
        page->setResultCallback(&PageResults::callback, &results);
        page->data = data.get();
        frame->get()->addView(page);
        // The client's start-up ends with the repair after the good version check; the
        // workers' own requests come after it, as they do in the application.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!(data->helperConnection->helperReady && data->helperConnection->rightsRepaired)
               && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(data->helperConnection->rightsRepaired);
    }

    void TearDown() override
    {
        if (page != nullptr)
            page->stopAndWaitForWorkers();
        frame.reset();
        data.reset();
        sandbox.leave();
    }

    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = root + "/" + name;
        writeBytes(path, bytes);
        return path;
    }

    void setDownloads(const std::vector<std::pair<std::string, std::string>>& pathsAndNames)
    {
        data->downloadedPaths.clear();
        data->downloadedLabels.clear();
        data->downloadedFiles.clear();
        for (const auto& [path, name] : pathsAndNames) {
            data->downloadedPaths.push_back(path);
            data->downloadedLabels.push_back(name + " (VST3)");
            data->downloadedFiles.push_back(name + ".vst3.mac64.ovpackage");
        }
    }

    // Shows the page and waits for the result its worker reports.
    int run()
    {
        const size_t before = results.all().size();
        page->setVisible(true, nullptr);
        EXPECT_TRUE(page->workers.waitFor(180000));
        const std::vector<std::pair<int, int>> reported = results.all();
        EXPECT_EQ(before + 1, reported.size());
        return reported.size() == before + 1 ? reported.back().second : -1;
    }

private:
    ClientSandbox sandbox;
};

} // namespace

TEST_F(InstallationRoadTest, ExportedBundleImportedInstallsWhatADirectInstallationGives)
{
    const std::vector<std::pair<std::string, std::string>> members = {
        {file("m1.ovpackage", pluginPackage("Member1.vst3", 3, 30)), "Member1"},
        {file("m2.ovpackage", pluginPackage("Member2.vst3", 2, 3)), "Member2"},
        {file("m3.ovpackage", pluginPackage("Member3.vst3", 1, 1)), "Member3"},
    };
    const std::string single1 = file("Single1.ovpackage", pluginPackage("Single1.vst3"));
    const std::string single2 = file("Single2.ovpackage", pluginPackage("Single2.vst3", 2));

    data->installationType = 0;
    std::vector<std::pair<std::string, std::string>> all = {{single1, "Single1"}, {single2, "Single2"}};
    all.insert(all.end(), members.begin(), members.end());
    setDownloads(all);
    ASSERT_EQ(KQWIPageInstallation::resultInstalled, run()) << data->helperConnection->errorDetail;
    const std::map<std::string, std::string> direct = tree(vst3);
    ASSERT_EQ(5u, std::count_if(direct.begin(), direct.end(),
                                [](const auto& entry) { return entry.first.find('/') == std::string::npos; }));
    page->doIdleThings();
    EXPECT_EQ("Connection established to OV Installation Helper V1.4.0.23724.",
              page->connectionLabel->getText().getString());
    fs::remove_all(vst3);

    data->installationType = 1;
    setDownloads(members);
    fs::create_directories(root + "/out");
    page->exportPath = root + "/out/Installer";
    ASSERT_EQ(KQWIPageInstallation::resultExported, run());

    // On the other machine: the bundle and the two single packages.
    std::string named;
    ASSERT_TRUE(data->importInstallerFiles({single1, single2, root + "/out/Installer.ovbundle"}, named));
    data->installationType = 2;
    setDownloads({});
    const size_t posted = page->recordedPosts().size();
    ASSERT_EQ(KQWIPageInstallation::resultInstalled, run()) << data->helperConnection->errorDetail;
    EXPECT_EQ(direct, tree(vst3));

    const std::vector<InstallationStatus> posts = page->recordedPosts();
    std::vector<float> progress;
    for (size_t i = posted + 1; i + 1 < posts.size(); ++i)
        progress.push_back(posts[i].progress);
    EXPECT_EQ((std::vector<float>{0.0f, 0.2f, 0.6f, 0.8f, 1.0f}), progress);
}

TEST_F(InstallationRoadTest, DownloadsStopAtThePackageTheHelperRefuses)
{
    listVST3Product(*data, "Alpha", "1.0");

    // The helper cannot install a package whose location code names no folder.
    KQPackageWriter broken;
    broken.location = 9;
    broken.platform = platformMac;
    broken.addDirectory("Beta.vst3", 0755);
    std::string error;
    setDownloads({{file("a.ovpackage", pluginPackage("Alpha.vst3")), "Alpha"},
                  {file("b.ovpackage", broken.build(error)), "Beta"},
                  {file("c.ovpackage", pluginPackage("Gamma.vst3")), "Gamma"}});

    EXPECT_EQ(KQWIPageInstallation::resultInstallationFailed, run());
    EXPECT_EQ("Installation of package Beta (VST3) failed.", data->helperConnection->errorMessage);
    EXPECT_EQ("Couldn't create directory.: ", data->helperConnection->errorDetail);
    EXPECT_TRUE(fs::exists(vst3 + "/Alpha.vst3/Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(vst3 + "/Gamma.vst3"));
    ASSERT_EQ(1u, data->products[0].installed.count(17));
    EXPECT_EQ("1.0", data->products[0].installed.at(17).installedVersion);
    EXPECT_FALSE(data->products[0].installed.at(17).updateAvailable);
}

TEST_F(InstallationRoadTest, DamagedMemberEndsTheRunAfterTheMembersBeforeIt)
{
    std::vector<uint8_t> damaged = pluginPackage("Second.vst3");
    damaged[damaged.size() / 2] ^= 0x55;
    data->installationType = 1;
    setDownloads({{file("1.ovpackage", pluginPackage("First.vst3")), "First"},
                  {file("2.ovpackage", damaged), "Second"},
                  {file("3.ovpackage", pluginPackage("Third.vst3")), "Third"}});
    page->exportPath = root + "/Damaged.ovbundle";
    ASSERT_EQ(KQWIPageInstallation::resultExported, run());

    std::string named;
    ASSERT_TRUE(data->importInstallerFiles({page->exportPath}, named));
    data->installationType = 2;
    EXPECT_EQ(KQWIPageInstallation::resultInstallationFailed, run());
    EXPECT_EQ("File corrupted.", data->helperConnection->errorMessage);
    EXPECT_EQ("Installer was corrupted.", data->helperConnection->errorDetail);
    EXPECT_TRUE(fs::exists(vst3 + "/First.vst3/Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(vst3 + "/Second.vst3"));
    EXPECT_FALSE(fs::exists(vst3 + "/Third.vst3"));
}

TEST_F(InstallationRoadTest, VenueExportUnpacksIntoTheChosenFolder)
{
    data->installationType = 1;
    data->destinationPlatform = 4;
    setDownloads({{file("v1.ovpackage", pluginPackage("Venue1.vst3")), "Venue1"},
                  {file("v2.ovpackage", pluginPackage("Venue2.vst3", 2)), "Venue2"}});
    page->destinationFolder = root + "/Venue";
    fs::create_directories(page->destinationFolder);
    EXPECT_EQ(KQWIPageInstallation::resultInstalled, run()) << data->helperConnection->errorDetail;
    EXPECT_EQ(root + "/Venue/AAX Plug-Ins", page->destinationFolder);
    EXPECT_TRUE(fs::exists(root + "/Venue/AAX Plug-Ins/Venue1.vst3/Contents/Info.plist"));
    EXPECT_TRUE(fs::exists(root + "/Venue/AAX Plug-Ins/Venue2.vst3/Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(vst3));
}
