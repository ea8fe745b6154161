#pragma once

#include "tests/pages/RecordingInstallationPage.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/PageResults.h"
#include "tests/support/TempRoot.h"
#include "tests/support/UITestFrame.h"
#include "ui/KQWIPageIds.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQPackage.h"
#include "tools/package/KQPackageWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A Mac VST3 package of one plug-in bundle, `folder` (say "Alpha.vst3"), with an Info.plist of
// `version` and `files` more files; layout 2, 3 or any other value for the oldest.
inline std::vector<uint8_t> pluginPackage(const std::string& folder, uint32_t layout = 3, int files = 0,
                                          const std::string& version = "1.0")
{
    KQPackageWriter writer;
    writer.version = layout;
    writer.location = locationVST3;
    writer.platform = platformMac;
    writer.addDirectory(folder, 0755);
    writer.addDirectory(folder + "/Contents", 0755);
    writer.addFile(folder + "/Contents/Info.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                   "<key>CFBundleShortVersionString</key><string>"
                       + version + "</string></dict></plist>",
                   0644);
    for (int i = 0; i < files; ++i)
        writer.addFile(folder + "/Contents/preset" + std::to_string(i) + ".xml",
                       "<preset n=\"" + std::to_string(i) + "\"/>", 0644);
    std::string error;
    std::vector<uint8_t> image = writer.build(error);
    EXPECT_FALSE(image.empty()) << error;
    return image;
}

// A catalogue of one download location and one product, `name`, whose file list offers its
// Mac VST3 package in `version`; the installed-status file's folder exists. Returns the
// package file name.
inline std::string listVST3Product(WebInstallerData& data, const std::string& name, const std::string& version)
{
    DownloadLocation location;
    location.id = 0;
    data.downloadLocations = {location};
    data.products.emplace_back(0, name.c_str(), name.c_str(), false, true, 1);
    data.products.back().packageBaseNames = {name};
    data.products.back().downloadLocation = &data.downloadLocations[0];
    FileInfoEntry entry;
    entry.Package = name + ".vst3.mac64.ovpackage";
    entry.Filenames = {name + ".vst3"};
    entry.Version = version;
    data.fileInfoMaps.resize(1);
    data.fileInfoMaps[0][name][entry.Package] = entry;
    std::filesystem::create_directories(std::filesystem::path(WebInstallerData::getLocalJsonPath()).parent_path());
    return entry.Package;
}

// One page 8 on an off-screen frame, with its own catalogue object, recording what it posts and
// reports. Its workers end before the page (a recording page has members of its own) and the
// catalogue object go.
class InstallationPageFixture : public ::testing::Test
{
protected:
    TempRoot root;
    // The helper client that the catalogue object starts must never reach a real bus.
    NoSystemBus bus;
    KQWIResources resources;
    PageResults results;
    std::unique_ptr<WebInstallerData> data = std::make_unique<WebInstallerData>(nullptr, nullptr);
    UITestFrame frame{VSTGUI::CRect(0, 0, 1100, 700)};
    RecordingInstallationPage* page = nullptr;

    void SetUp() override
    {
        page = new RecordingInstallationPage(nullptr, VSTGUI::CRect(0, 0, 1100, 700), pageIdInstallation, &resources,
                                             nullptr);
        page->setResultCallback(&PageResults::callback, &results);
        page->data = data.get();
        frame->addView(page);
    }

    void TearDown() override { page->stopAndWaitForWorkers(); }

    // A file below the test's home folder holding `bytes`.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = root.home() + "/" + name;
        writeBytes(path, bytes);
        return path;
    }

    void addDownload(const std::string& path, const std::string& label, const std::string& packageName)
    {
        data->downloadedPaths.push_back(path);
        data->downloadedLabels.push_back(label);
        data->downloadedFiles.push_back(packageName);
    }

    // Shows the page and waits for its worker; the results it reported.
    std::vector<std::pair<int, int>> run()
    {
        page->setVisible(true, nullptr);
        EXPECT_TRUE(page->workers.waitFor(60000));
        return results.all();
    }

    // Shows the page and waits for its worker; false when the worker still waited after a minute,
    // on the pipe at `path` say, and had to be let go, so that the test fails rather than hangs.
    bool runWithoutWaitingOn(const std::string& path)
    {
        page->setVisible(true, nullptr);
        const bool ended = page->workers.waitFor(60000);
        while (page->workers.running() > 0) {
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
            page->workers.waitFor(10);
        }
        return ended;
    }
};
