#include "pages/KQWIPageInstallation.h"

#include "tests/pages/InstallationPageFixture.h"
#include "catalogue/KQWIInstallerBundle.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the flushes of this program did while `recording`: the path of each flushed file or
// folder, in order, and whether `watched` existed then. A flush of a path that `fails` accepts
// fails as a device's error would.
struct SyncCalls
{
    std::mutex mutex;
    bool recording = false;
    std::string watched;
    std::function<bool(const std::string& path)> fails;
    std::vector<std::string> paths;
    std::vector<bool> watchedExisted;

    void start(const std::string& watchedPath, std::function<bool(const std::string& path)> failing = nullptr)
    {
        std::lock_guard<std::mutex> lock(mutex);
        recording = true;
        watched = watchedPath;
        fails = std::move(failing);
        paths.clear();
        watchedExisted.clear();
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        recording = false;
    }
};

SyncCalls syncCalls;

} // namespace

// Every fsync of this test program comes here first (the program's own definition wins over the
// C library's), is recorded, and then goes to the system.
extern "C" int fsync(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target);
    const std::string path = length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
    {
        std::lock_guard<std::mutex> lock(syncCalls.mutex);
        if (syncCalls.recording) {
            syncCalls.paths.push_back(path);
            syncCalls.watchedExisted.push_back(fs::exists(syncCalls.watched));
            if (syncCalls.fails && syncCalls.fails(path)) {
                errno = EIO;
                return -1;
            }
        }
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

class KQWIPageInstallationExportTest : public InstallationPageFixture
{
protected:
    std::string exportFolder;
    std::string bundle;

    void SetUp() override
    {
        InstallationPageFixture::SetUp();
        data->installationType = 1;
        data->destinationPlatform = 0;
        exportFolder = root.home() + "/export";
        fs::create_directories(exportFolder);
        bundle = exportFolder + "/Installer.ovbundle";
        page->exportPath = bundle;
    }

    int32_t word(const std::vector<uint8_t>& bytes, size_t at)
    {
        int value = 0;
        kq_buftoint32(reinterpret_cast<const char*>(bytes.data() + at), &value);
        return value;
    }

    std::set<std::string> folderEntries(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

std::vector<uint8_t> joined(std::initializer_list<const std::vector<uint8_t>*> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>* part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

} // namespace

TEST_F(KQWIPageInstallationExportTest, BundleLayoutByteForByte)
{
    // A layout 2 package (32-bit size field) and a layout 3 one (64-bit).
    const std::vector<uint8_t> alpha = pluginPackage("Alpha.vst3", 2);
    const std::vector<uint8_t> beta = pluginPackage("Beta.vst3", 3, 20);
    addDownload(file("(0).ovpackage", alpha), "Alpha (VST3)", "Alpha.vst3.win64.ovpackage");
    addDownload(file("(1).ovpackage", beta), "Beta (VST3)", "Beta.vst3.win64.ovpackage");
    data->destinationPlatform = 2;
    data->replyText = std::string(1000, 'r');

    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultExported}}), run());
    const std::vector<uint8_t> written = readBytes(bundle);
    ASSERT_EQ(16 + 1000 + alpha.size() + beta.size(), written.size());
    EXPECT_EQ(std::string("kqbd"), std::string(written.begin(), written.begin() + 4));
    EXPECT_EQ(2, word(written, 4));
    EXPECT_EQ(2, word(written, 8));
    EXPECT_EQ(1000, word(written, 12));
    EXPECT_EQ(data->replyText, std::string(written.begin() + 16, written.begin() + 1016));
    EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), written.begin() + 1016));
    EXPECT_TRUE(std::equal(beta.begin(), beta.end(), written.begin() + 1016 + static_cast<long>(alpha.size())));

    // A reader that steps by the members' own sizes ends exactly at the end of the file.
    uint64_t offset = 1016;
    for (const std::vector<uint8_t>* member : {&alpha, &beta}) {
        uint64_t size = 0;
        ASSERT_TRUE(KQWIInstallerBundle::readMember(bundle, offset, written.size(), size));
        EXPECT_EQ(member->size(), size);
        offset += size;
    }
    EXPECT_EQ(written.size(), offset);

    const std::vector<InstallationStatus> posts = page->recordedPosts();
    ASSERT_EQ(3u, posts.size());
    EXPECT_EQ("Exporting Alpha (VST3)", posts[0].message);
    EXPECT_FLOAT_EQ(0.5f, posts[0].progress);
    EXPECT_EQ(InstallationStatus::stateExporting, posts[0].state);
    EXPECT_EQ("Exporting Beta (VST3)", posts[1].message);
    EXPECT_FLOAT_EQ(1.0f, posts[1].progress);
    EXPECT_EQ("", posts[2].message);
    EXPECT_EQ(0.0f, posts[2].progress);
    EXPECT_EQ(InstallationStatus::stateFinished, posts[2].state);
    EXPECT_TRUE(page->exportOk);
}

TEST_F(KQWIPageInstallationExportTest, NoPackagesGiveTheHeaderAndTheTextUpToItsEnd)
{
    data->replyText = std::string("<catalogue/>\0after", 18);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultExported}}), run());
    const std::vector<uint8_t> written = readBytes(bundle);
    ASSERT_EQ(16u + 12u, written.size());
    EXPECT_EQ(0, word(written, 8));
    EXPECT_EQ(12, word(written, 12));
    EXPECT_EQ("<catalogue/>", std::string(written.begin() + 16, written.end()));
}

TEST_F(KQWIPageInstallationExportTest, FailedExportLeavesNoPartialBundleAndKeepsTheOldOne)
{
    const std::vector<uint8_t> alpha = pluginPackage("Alpha.vst3");
    const std::string alphaPath = file("(0).ovpackage", alpha);
    const std::string emptyPath = file("empty.ovpackage", {});
    const std::vector<uint8_t> old(200, 'o');
    fs::create_directories(root.home() + "/out/Folder.ovbundle");
    writeBytes(root.home() + "/out/Old.ovbundle", old);
    writeBytes(root.home() + "/plain", {'x'});

    struct Case
    {
        const char* what;
        std::string exportPath;
        std::string secondPackage;
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {"folder missing", root.home() + "/missing/x.ovbundle", emptyPath, "Error (ExportError 2)",
         "Couldn't write header data"},
        {"folder is a file", root.home() + "/plain/x.ovbundle", emptyPath, "Error (ExportError 2)",
         "Couldn't write header data"},
        {"package missing", root.home() + "/out/Old.ovbundle", root.home() + "/gone.ovpackage", "Error (ExportError 3)",
         "Couldn't write package data"},
        {"package empty", root.home() + "/out/Old.ovbundle", emptyPath, "Error (ExportError 3)",
         "Couldn't write package data"},
        {"chosen path is a folder", root.home() + "/out/Folder.ovbundle", alphaPath, "Error (ExportError 2)",
         "Couldn't write header data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->downloadedPaths.clear();
        data->downloadedLabels.clear();
        data->downloadedFiles.clear();
        addDownload(alphaPath, "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
        addDownload(c.secondPackage, "Beta (VST3)", "Beta.vst3.mac64.ovpackage");
        page->exportPath = c.exportPath;
        const std::set<std::string> before = folderEntries(root.home() + "/out");
        const size_t reported = results.all().size();
        page->setVisible(true, nullptr);
        ASSERT_TRUE(page->workers.waitFor(30000));
        ASSERT_EQ(reported + 1, results.all().size());
        EXPECT_EQ(std::make_pair(8, KQWIPageInstallation::resultExportFailed), results.all().back());
        EXPECT_FALSE(page->exportOk);
        EXPECT_EQ(c.title, KQWIDataHelper::lastErrorStr1);
        EXPECT_EQ(c.detail, KQWIDataHelper::lastErrorStr2);
        EXPECT_EQ(old, readBytes(root.home() + "/out/Old.ovbundle"));
        EXPECT_EQ(before, folderEntries(root.home() + "/out"));
        EXPECT_FALSE(fs::exists(root.home() + "/missing"));
    }
}

TEST_F(KQWIPageInstallationExportTest, ReExportReplacesTheBundleWithUsualPermissions)
{
    const std::vector<uint8_t> alpha = pluginPackage("Alpha.vst3");
    const std::vector<uint8_t> beta = pluginPackage("Beta.vst3");
    addDownload(file("(0).ovpackage", alpha), "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
    addDownload(file("(1).ovpackage", beta), "Beta (VST3)", "Beta.vst3.mac64.ovpackage");
    const mode_t mask = umask(022);
    run();
    umask(mask);
    ASSERT_EQ(16 + alpha.size() + beta.size(), fs::file_size(bundle));
    EXPECT_EQ(fs::perms(0644), fs::status(bundle).permissions());

    data->downloadedPaths.erase(data->downloadedPaths.begin());
    data->downloadedLabels.erase(data->downloadedLabels.begin());
    data->downloadedFiles.erase(data->downloadedFiles.begin());
    const std::vector<std::pair<int, int>> reported = run();
    ASSERT_EQ(2u, reported.size());
    EXPECT_EQ(KQWIPageInstallation::resultExported, reported[1].second);
    KQData header;
    ASSERT_TRUE(KQWIInstallerBundle::buildHeader(header, 0, 1, ""));
    const std::vector<uint8_t> headerBytes(header.getPtr(), header.getPtr() + header.getSize());
    EXPECT_EQ(joined({&headerBytes, &beta}), readBytes(bundle));
    EXPECT_EQ((std::set<std::string>{"Installer.ovbundle"}), folderEntries(exportFolder));
}

TEST_F(KQWIPageInstallationExportTest, StoppedExportReportsNothingAndKeepsTheOldBundle)
{
    const std::vector<uint8_t> old(100, 'o');
    writeBytes(bundle, old);
    for (int i = 0; i < 3; ++i)
        addDownload(file("(" + std::to_string(i) + ").ovpackage", pluginPackage("P" + std::to_string(i) + ".vst3")),
                    "P" + std::to_string(i), "P.vst3.mac64.ovpackage");
    page->onPost = [this](const InstallationStatus& post) {
        if (post.state == InstallationStatus::stateExporting)
            page->stopWorkers();
    };
    EXPECT_TRUE(run().empty());
    ASSERT_EQ(1u, page->recordedPosts().size());
    EXPECT_EQ(old, readBytes(bundle));
    EXPECT_EQ((std::set<std::string>{"Installer.ovbundle"}), folderEntries(exportFolder));

    // The next show starts afresh.
    page->onPost = nullptr;
    EXPECT_EQ(1u, run().size());
    EXPECT_EQ(4u, page->recordedPosts().size() - 1);
}

TEST_F(KQWIPageInstallationExportTest, ANameAsLongAsTheFolderTakesIsExported)
{
    const std::vector<uint8_t> alpha = pluginPackage("Alpha.vst3");
    addDownload(file("(0).ovpackage", alpha), "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
    const std::string name = std::string(255 - 9, 'n') + ".ovbundle";
    page->exportPath = exportFolder + "/" + name;
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultExported}}), run());
    EXPECT_EQ(16 + alpha.size(), readBytes(page->exportPath).size());
    EXPECT_EQ((std::set<std::string>{name}), folderEntries(exportFolder));
}

TEST_F(KQWIPageInstallationExportTest, APackagePathHoldingNoRegularFileIsNeitherWaitedOnNorCopied)
{
    const std::vector<uint8_t> old(100, 'o');
    writeBytes(bundle, old);
    const std::string alphaPath = file("(0).ovpackage", pluginPackage("Alpha.vst3"));
    struct Case
    {
        const char* what;
        bool (*plant)(const std::string& path);
    };
    const Case cases[] = {
        {"pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"folder", [](const std::string& path) { return fs::create_directory(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string planted = root.home() + "/(1).ovpackage";
        fs::remove_all(planted);
        ASSERT_TRUE(c.plant(planted));
        data->downloadedPaths.clear();
        data->downloadedLabels.clear();
        data->downloadedFiles.clear();
        addDownload(alphaPath, "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
        addDownload(planted, "Beta (VST3)", "Beta.vst3.mac64.ovpackage");
        const size_t reported = results.all().size();
        ASSERT_TRUE(runWithoutWaitingOn(planted)) << "the export waited on a pipe";
        ASSERT_EQ(reported + 1, results.all().size());
        EXPECT_EQ(KQWIPageInstallation::resultExportFailed, results.all().back().second);
        EXPECT_EQ("Error (ExportError 3)", KQWIDataHelper::lastErrorStr1);
        EXPECT_EQ("Couldn't write package data", KQWIDataHelper::lastErrorStr2);
        EXPECT_EQ(old, readBytes(bundle));
        EXPECT_EQ((std::set<std::string>{"Installer.ovbundle"}), folderEntries(exportFolder));
    }
}

TEST_F(KQWIPageInstallationExportTest, TheBundleIsFlushedBeforeItsRenameAndItsFolderAfter)
{
    const std::vector<uint8_t> alpha = pluginPackage("Alpha.vst3");
    addDownload(file("(0).ovpackage", alpha), "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
    const std::string folder = fs::canonical(exportFolder).string();
    syncCalls.start(bundle);
    const std::vector<std::pair<int, int>> reported = run();
    syncCalls.stop();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultExported}}), reported);
    ASSERT_EQ(2u, syncCalls.paths.size());
    // The new file under its temporary name, with the chosen name still free; then the folder
    // that holds the bundle under its name.
    EXPECT_EQ(0u, syncCalls.paths[0].rfind(folder + "/.ovbundle-", 0)) << syncCalls.paths[0];
    EXPECT_FALSE(syncCalls.watchedExisted[0]);
    EXPECT_EQ(folder, syncCalls.paths[1]);
    EXPECT_TRUE(syncCalls.watchedExisted[1]);
    EXPECT_EQ(16 + alpha.size(), readBytes(bundle).size());
}

TEST_F(KQWIPageInstallationExportTest, AFailedFlushFailsTheExport)
{
    const std::vector<uint8_t> alpha = pluginPackage("Alpha.vst3");
    addDownload(file("(0).ovpackage", alpha), "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
    const std::string folder = fs::canonical(exportFolder).string();
    const std::vector<uint8_t> old(100, 'o');
    const auto bundleFlush = [folder](const std::string& path) { return path.rfind(folder + "/.ovbundle-", 0) == 0; };
    const auto folderFlush = [folder](const std::string& path) { return path == folder; };
    struct Case
    {
        const char* what;
        std::function<bool(const std::string& path)> failing;
        // What the chosen path holds afterwards.
        size_t bundleSize;
    };
    const Case cases[] = {
        // Nothing replaces the old bundle.
        {"the bundle's flush", bundleFlush, old.size()},
        // The bundle is complete under its name; whether its entry reached the drive is unknown.
        {"the folder's flush", folderFlush, 16 + alpha.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(bundle, old);
        const size_t before = results.all().size();
        syncCalls.start(bundle, c.failing);
        page->setVisible(true, nullptr);
        const bool ended = page->workers.waitFor(60000);
        syncCalls.stop();
        ASSERT_TRUE(ended);
        ASSERT_EQ(before + 1, results.all().size());
        EXPECT_EQ(KQWIPageInstallation::resultExportFailed, results.all().back().second);
        EXPECT_FALSE(page->exportOk);
        EXPECT_EQ("Error (ExportError 2)", KQWIDataHelper::lastErrorStr1);
        EXPECT_EQ("Couldn't write header data", KQWIDataHelper::lastErrorStr2);
        EXPECT_EQ(c.bundleSize, readBytes(bundle).size());
        EXPECT_EQ((std::set<std::string>{"Installer.ovbundle"}), folderEntries(exportFolder));
    }
}
