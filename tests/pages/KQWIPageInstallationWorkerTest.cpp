// The installation worker with the helper's side answered by the test; the same roads through
// the real helper are in tests/integration.
#include "pages/KQWIPageInstallation.h"
#include "tests/support/FileText.h"

#include "tests/pages/InstallationPageFixture.h"
#include "catalogue/KQWIInstallerBundle.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "platform/foundation/SystemRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

using Installation = RecordingInstallationPage::Installation;

namespace {

std::vector<uint8_t> bundleOf(const std::vector<std::vector<uint8_t>>& members, const std::string& text)
{
    KQData header;
    EXPECT_TRUE(KQWIInstallerBundle::buildHeader(header, 0, static_cast<uint32_t>(members.size()), text));
    std::vector<uint8_t> bundle(header.getPtr(), header.getPtr() + header.getSize());
    for (const std::vector<uint8_t>& member : members)
        bundle.insert(bundle.end(), member.begin(), member.end());
    return bundle;
}

class KQWIPageInstallationWorkerTest : public InstallationPageFixture
{
protected:
    void SetUp() override
    {
        InstallationPageFixture::SetUp();
        page->answer = [](const Installation&) { return true; };
    }

    void expectPosts(const std::vector<std::pair<std::string, float>>& expected)
    {
        const std::vector<InstallationStatus> posts = page->recordedPosts();
        ASSERT_EQ(expected.size() + 2, posts.size());
        EXPECT_EQ("Connect to installation helper tool...", posts.front().message);
        EXPECT_EQ(InstallationStatus::stateInstalling, posts.front().state);
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(expected[i].first, posts[i + 1].message);
            EXPECT_FLOAT_EQ(expected[i].second, posts[i + 1].progress);
            EXPECT_EQ(InstallationStatus::stateInstalling, posts[i + 1].state);
        }
        EXPECT_EQ("", posts.back().message);
        EXPECT_EQ(InstallationStatus::stateFinished, posts.back().state);
    }

    // Imports the files, then installs them.
    std::vector<std::pair<int, int>> runImport(const std::vector<std::string>& files)
    {
        std::string path;
        EXPECT_TRUE(data->importInstallerFiles(files, path));
        data->installationType = 2;
        return run();
    }
};

} // namespace

TEST_F(KQWIPageInstallationWorkerTest, ImportOfTwoFilesAndAThreeMemberBundle)
{
    const std::string first = file("First.ovpackage", pluginPackage("First.vst3"));
    const std::string second = file("Second.ovpackage", pluginPackage("Second.vst3", 2));
    // Members in every layout: the 64-bit size of layout 3 and the 32-bit one of the others.
    const std::vector<std::vector<uint8_t>> members = {pluginPackage("M1.vst3", 3, 5), pluginPackage("M2.vst3", 2),
                                                       pluginPackage("M3.vst3", 1, 2)};
    const std::string bundle = file("Installer.ovbundle", bundleOf(members, "<reply/>"));

    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultInstalled}}),
              runImport({first, second, bundle}));
    expectPosts({{"Installing...", 0.0f},
                 {"Installing...", 0.2f},
                 {"Installing... ", 0.6f},
                 {"Installing... ", 0.8f},
                 {"Installing... ", 1.0f}});
    const uint64_t start = 16 + 8;
    const std::vector<Installation> expected = {
        {first, "", "", 0, 0},
        {second, "", "", 0, 0},
        {bundle, "", "", static_cast<int>(members[0].size()), static_cast<int64_t>(start)},
        {bundle, "", "", static_cast<int>(members[1].size()), static_cast<int64_t>(start + members[0].size())},
        {bundle, "", "", static_cast<int>(members[2].size()),
         static_cast<int64_t>(start + members[0].size() + members[1].size())},
    };
    ASSERT_EQ(expected.size(), page->installations.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].path, page->installations[i].path);
        EXPECT_EQ("", page->installations[i].name);
        EXPECT_EQ("", page->installations[i].root);
        EXPECT_EQ(expected[i].size, page->installations[i].size);
        EXPECT_EQ(expected[i].offset, page->installations[i].offset);
    }
}

TEST_F(KQWIPageInstallationWorkerTest, ThreeDownloadsStopAtTheOneTheHelperRefuses)
{
    const std::string listed = listVST3Product(*data, "Alpha", "2.0");

    const std::vector<std::string> names = {"Alpha", "Beta", "Gamma"};
    for (const std::string& name : names)
        addDownload(file(name + ".ovpackage", pluginPackage(name + ".vst3")), name + " (VST3)",
                    name + ".vst3.mac64.ovpackage");
    // The helper installs the first package and refuses the second.
    page->answer = [](const Installation& asked) {
        if (asked.name != "Alpha (VST3)")
            return false;
        const std::string contents = systemRootPath("/Library/Audio/Plug-Ins/VST3/Alpha.vst3/Contents");
        fs::create_directories(contents);
        std::ofstream(contents + "/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>CFBundleShortVersionString</key><string>1.0</string></dict></plist>";
        return true;
    };

    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultInstallationFailed}}), run());
    ASSERT_EQ(2u, page->installations.size());
    EXPECT_EQ(data->downloadedPaths[0], page->installations[0].path);
    EXPECT_EQ("", page->installations[0].root);
    EXPECT_EQ(0, page->installations[0].size);
    EXPECT_EQ("Beta (VST3)", page->installations[1].name);
    expectPosts({{"Installing Alpha (VST3)", 0.0f}, {"Installing Beta (VST3)", 1.0f / 3.0f}});
    // The installed status of the package installed before the refusal is up to date.
    ASSERT_EQ(1u, data->products[0].installed.count(17));
    EXPECT_EQ("1.0", data->products[0].installed.at(17).installedVersion);
    EXPECT_TRUE(data->products[0].installed.at(17).updateAvailable);
    EXPECT_NE(std::string::npos, readText(WebInstallerData::getLocalJsonPath()).find(listed));
}

TEST_F(KQWIPageInstallationWorkerTest, DamagedImportEndsTheRunWithTheCheckTexts)
{
    const std::vector<uint8_t> good = pluginPackage("Good.vst3");
    std::vector<uint8_t> badDigest = pluginPackage("Bad.vst3");
    badDigest.back() ^= 0xff;
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'x';
    // Passes the import's platform test but is too short for any check.
    std::vector<uint8_t> tiny(40, 0);
    std::vector<uint8_t> hugeSize = good;
    kq_int32tobuf(reinterpret_cast<char*>(hugeSize.data() + 20), 2);
    kq_int32tobuf(reinterpret_cast<char*>(hugeSize.data() + 32), 1 << 30);
    std::vector<uint8_t> truncated = bundleOf({good, good, good}, "");
    truncated.resize(truncated.size() - 10);

    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        size_t installed;
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {"package file with a broken digest",
         {file("bad.ovpackage", badDigest), file("good.ovpackage", good)},
         0,
         "File corrupted.",
         "Installer was corrupted."},
        {"package file that is no package",
         {file("good.ovpackage", good), file("foreign.ovpackage", badMagic)},
         1,
         "Invalid Package",
         "This is not a valid ovpackage file."},
        {"package file too short for the check",
         {file("tiny.ovpackage", tiny)},
         0,
         "Invalid Package",
         "This is not a valid ovpackage file."},
        {"member with a broken digest",
         {file("a.ovbundle", bundleOf({good, badDigest, good}, "x"))},
         1,
         "File corrupted.",
         "Installer was corrupted."},
        {"bundle ends inside its last member",
         {file("b.ovbundle", truncated)},
         2,
         "File corrupted.",
         "Filesize mismatch."},
        {"member claiming more than the bundle holds",
         {file("c.ovbundle", bundleOf({good, hugeSize}, ""))},
         1,
         "File corrupted.",
         "Filesize mismatch."},
        {"count past the last member",
         {file("d.ovbundle", bundleOf({good}, ""))},
         1,
         "File corrupted.",
         "Filesize mismatch."},
    };
    // The last bundle claims two members but holds one.
    std::vector<uint8_t> counted = readBytes(cases[6].files[0]);
    kq_int32tobuf(reinterpret_cast<char*>(counted.data() + 8), 2);
    writeBytes(cases[6].files[0], counted);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->installations.clear();
        page->failureTexts.clear();
        const size_t reported = results.all().size();
        runImport(c.files);
        ASSERT_EQ(reported + 1, results.all().size());
        EXPECT_EQ(std::make_pair(8, KQWIPageInstallation::resultInstallationFailed), results.all().back());
        EXPECT_EQ(c.installed, page->installations.size());
        EXPECT_EQ((std::vector<std::string>{c.title, c.detail}), page->failureTexts);
    }
}

TEST_F(KQWIPageInstallationWorkerTest, StoppedInstallationEndsBeforeTheNextPackageAndReportsNothing)
{
    for (const char* name : {"Alpha", "Beta"})
        addDownload(file(std::string(name) + ".ovpackage", pluginPackage(std::string(name) + ".vst3")), name, name);
    page->answer = [this](const Installation&) {
        page->stopWorkers();
        return true;
    };
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(1u, page->installations.size());
    EXPECT_EQ(InstallationStatus::stateInstalling, page->recordedPosts().back().state);
}

TEST_F(KQWIPageInstallationWorkerTest, NothingToInstallReportsSuccess)
{
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultInstalled}}), run());
    data->installationType = 2;
    EXPECT_EQ(2u, run().size());
    EXPECT_EQ(KQWIPageInstallation::resultInstalled, results.all().back().second);
    EXPECT_TRUE(page->installations.empty());
}

TEST_F(KQWIPageInstallationWorkerTest, WhatTookAnImportedFilesPlaceSinceTheImportIsNeitherReadWholeNorWaitedFor)
{
    const auto pipe = [](const std::string& path) { return fs::remove(path) && mkfifo(path.c_str(), 0600) == 0; };
    const auto folder = [](const std::string& path) { return fs::remove(path) && fs::create_directory(path); };
    const auto grown = [](const std::string& path) {
        std::error_code error;
        fs::resize_file(path, uintmax_t(2) << 40, error);
        return !error;
    };
    struct Case
    {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        // Changes the file after the import took it.
        bool (*swap)(const std::string& path);
        const char* title;
        const char* detail;
    };
    const std::vector<uint8_t> good = pluginPackage("Good.vst3");
    // Its header says what it will be grown to.
    std::vector<uint8_t> huge = good;
    kq_uint64tobuf(reinterpret_cast<char*>(huge.data() + 32), uint64_t(2) << 40);
    const Case cases[] = {
        {"pipe for the package file", "p.ovpackage", good, pipe, "Invalid Package",
         "This is not a valid ovpackage file."},
        {"folder for the package file", "f.ovpackage", good, folder, "Invalid Package",
         "This is not a valid ovpackage file."},
        {"package file grown to 2 TiB", "g.ovpackage", good, grown, "File corrupted.", "Filesize mismatch."},
        {"package file of 2 TiB, as its header says", "h.ovpackage", huge, grown, "Package too large.",
         "The package does not fit in the memory of this computer."},
        {"pipe for the bundle", "p.ovbundle", bundleOf({good}, ""), pipe, "File corrupted.", "Filesize mismatch."},
        {"folder for the bundle", "f.ovbundle", bundleOf({good}, ""), folder, "File corrupted.", "Filesize mismatch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->installations.clear();
        page->failureTexts.clear();
        const std::string path = file(c.name, c.bytes);
        std::string chosen;
        ASSERT_TRUE(data->importInstallerFiles({path}, chosen));
        ASSERT_TRUE(c.swap(path));
        data->installationType = 2;
        const size_t reported = results.all().size();
        ASSERT_TRUE(runWithoutWaitingOn(path)) << "the worker waited on a pipe";
        ASSERT_EQ(reported + 1, results.all().size());
        EXPECT_EQ(std::make_pair(8, KQWIPageInstallation::resultInstallationFailed), results.all().back());
        EXPECT_TRUE(page->installations.empty());
        EXPECT_EQ((std::vector<std::string>{c.title, c.detail}), page->failureTexts);
    }
}

TEST_F(KQWIPageInstallationWorkerTest, APipeInTheBundlesPlaceBetweenTwoMembersIsNotWaitedFor)
{
    const std::vector<uint8_t> good = pluginPackage("Good.vst3");
    const std::string bundle = file("swapped.ovbundle", bundleOf({good, good}, ""));
    // The helper installs the first member; then a pipe takes the bundle's place.
    page->answer = [&bundle](const Installation&) { return fs::remove(bundle) && mkfifo(bundle.c_str(), 0600) == 0; };
    std::string chosen;
    ASSERT_TRUE(data->importInstallerFiles({bundle}, chosen));
    data->installationType = 2;
    ASSERT_TRUE(runWithoutWaitingOn(bundle)) << "the worker waited on a pipe";
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, KQWIPageInstallation::resultInstallationFailed}}), results.all());
    EXPECT_EQ(1u, page->installations.size());
    EXPECT_EQ((std::vector<std::string>{"File corrupted.", "Filesize mismatch."}), page->failureTexts);
}
