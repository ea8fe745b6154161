#include "catalogue/WebInstallerData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/FileText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The package name doubles as the bundle name, so listed("B") lists the file "B.vst3".
FileInfoEntry listed(const std::string& package, const std::string& version = "1.0")
{
    FileInfoEntry entry;
    entry.Package = package;
    entry.Filenames = {package + ".vst3"};
    entry.Version = version;
    return entry;
}

json record(const std::string& package, const std::string& version, int64_t lastModified = 5)
{
    return json{{"Filename", "/x/" + package},
                {"LastModified", lastModified},
                {"Package", package},
                {"Size", 1},
                {"Version", version}};
}

// Runs `work` on a thread of its own; false when it still waited after a minute, on the pipe at
// `path` say, and had to be let go, so that the test fails rather than hangs.
bool finishesWithoutWaitingOn(const std::string& path, const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    const bool inTime = finished.wait_for(lock, std::chrono::minutes(1), [&] { return done; });
    while (!done) {
        lock.unlock();
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
        lock.lock();
        finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; });
    }
    lock.unlock();
    worker.join();
    return inTime;
}

class WebInstallerDataStatusFileTest : public ::testing::Test
{
protected:
    WebInstallerData data{nullptr, nullptr};
    std::string path = WebInstallerData::getLocalJsonPath();
    std::string bundle = std::string(std::getenv("HOME")) + "/Sample.vst3";

    // The bundle has to exist, because a save takes its size and time from the disk.
    void SetUp() override { std::filesystem::create_directories(bundle); }

    json saved() const
    {
        std::ifstream file(path);
        return json::parse(file);
    }

    // Product Alpha at one location whose file list holds Alpha.vst3.mac64.ovpackage.
    void listAlphaAtOneLocation()
    {
        data.downloadLocations.resize(1);
        data.downloadLocations[0].id = 0;
        data.fileInfoMaps.resize(1);
        data.products.emplace_back(1, "Alpha", "Alpha", false, true, 1);
        data.products.back().packageBaseNames = {"Alpha"};
        data.products.back().downloadLocation = &data.downloadLocations[0];
        data.fileInfoMaps[0]["Alpha"]["Alpha.vst3.mac64.ovpackage"] = listed("Alpha.vst3.mac64.ovpackage");
    }
};

} // namespace

// Without the fixture: no catalogue object, and so no thread of its helper client, may run
// while HOME changes.
TEST(WebInstallerDataStatusFilePathTest, LivesInTheUserDataFolder)
{
    const std::string home = std::getenv("HOME");
    const std::string path = WebInstallerData::getLocalJsonPath();
    EXPECT_EQ(home + "/Library/Application Support/Orvanta Kitloom/InstalledProducts.json", path);
    const EnvironmentGuard slashed("HOME", home + "/");
    EXPECT_EQ(path, WebInstallerData::getLocalJsonPath());
}

TEST_F(WebInstallerDataStatusFileTest, FirstSaveWritesTheExactLayout)
{
    data.saveInstalledStatus(listed("A.vst3.mac64.ovpackage"), bundle, "1.2 \"beta\" \xc3\xa9");
    struct stat info
    {};
    ASSERT_EQ(0, stat(bundle.c_str(), &info));
    const std::string expected = "[\n    {\n        \"Filename\": \"" + bundle
                                 + "\",\n        \"LastModified\": " + std::to_string(info.st_mtim.tv_sec)
                                 + ",\n        \"Package\": \"A.vst3.mac64.ovpackage\",\n"
                                 + "        \"Size\": " + std::to_string(info.st_size) + ",\n"
                                 + "        \"Version\": \"1.2 \\\"beta\\\" \xc3\xa9\"\n    }\n]";
    EXPECT_EQ(expected, readText(path));
    // Written beside the file and renamed: nothing else is left in the folder.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        entries += entry.path().filename() != "ImageCache";
    EXPECT_EQ(1u, entries);
}

TEST_F(WebInstallerDataStatusFileTest, MissingBundleGivesZeroSize)
{
    // Nothing exists at this path. The record is written all the same, with zero for both values
    // taken from the disk.
    data.saveInstalledStatus(listed("A.vst3.mac64.ovpackage"), bundle + "/gone", "");
    const json document = saved();
    ASSERT_EQ(1u, document.size());
    EXPECT_EQ(0u, document[0]["Size"].get<uint64_t>());
    EXPECT_EQ(0, document[0]["LastModified"].get<int64_t>());
}

TEST_F(WebInstallerDataStatusFileTest, RecordRules)
{
    struct Case
    {
        const char* what;
        std::string before;
        // Packages of the items afterwards, in order; "-" for an item that is not a record.
        std::vector<std::string> after;
        // Index of the item holding the new version.
        size_t replaced;
    };
    const json two = json::array({record("A", "0.1"), record("B", "0.1")});
    json mistyped = json::array({record("B", "0.1")});
    mistyped[0]["Size"] = "1";
    const Case cases[] = {
        {"no file", "", {"B"}, 0},
        {"replaced in place", two.dump(), {"A", "B"}, 1},
        {"first of two replaced", json::array({record("B", "0.1"), record("B", "0.2")}).dump(), {"B", "B"}, 0},
        {"object becomes array", json{{"x", 1}}.dump(), {"-", "B"}, 1},
        {"record object becomes array", record("B", "0.1").dump(), {"B", "B"}, 1},
        {"object members are items", json{{"k", record("B", "0.1")}}.dump(), {"B"}, 0},
        {"null", "null", {"B"}, 0},
        {"empty array", "[]", {"B"}, 0},
        {"string", "\"text\"", {"-", "B"}, 1},
        {"malformed", "[{\"Package\": ", {"B"}, 0},
        {"text after the value", two.dump() + " trailing {", {"A", "B"}, 1},
        {"negative LastModified", json::array({record("B", "0.1", -1)}).dump(), {"B", "B"}, 1},
        {"mistyped Size", mistyped.dump(), {"B", "B"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        if (!c.before.empty())
            writeText(path, c.before);
        data.saveInstalledStatus(listed("B"), bundle, "9.9");
        const json document = saved();
        const bool wrapped = document.is_object();
        const json items = wrapped ? json::array({document.begin().value()}) : document;
        ASSERT_EQ(c.after.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const json& item = items[i];
            const std::string package =
                item.is_object() && item.contains("Package") ? item["Package"].get<std::string>() : "-";
            EXPECT_EQ(c.after[i], package) << i;
            if (i == c.replaced) {
                EXPECT_EQ("9.9", item["Version"]);
                EXPECT_EQ(bundle, item["Filename"]);
            }
        }
    }
}

TEST_F(WebInstallerDataStatusFileTest, LoaderRestoresFromTheFirstMatchingRecord)
{
    data.downloadLocations.resize(2);
    data.downloadLocations[1].id = 1;
    data.fileInfoMaps.resize(2);
    data.products.emplace_back(1, "Alpha", "Alpha", false, true, 1);
    data.products.back().packageBaseNames = {"Alpha"};
    data.products.back().downloadLocation = &data.downloadLocations[1];
    FileInfoMap& list = data.fileInfoMaps[1];
    for (const std::string package :
         {"Alpha.vst3.mac64.ovpackage", "Alpha.au.mac64.ovpackage", "Alpha.vst3.win64.ovpackage", "Alpha.odd.ovpackage",
          "Alpha.vst2.mac.ovpackage"}) {
        list["Alpha"][package] = listed(package, "1.3");
    }
    list["Alpha"]["Alpha.vst2.mac.ovpackage"].Filenames.clear();
    json document = json::array();
    json weak =
        json{{"Package", "Alpha.vst3.mac64.ovpackage"}, {"Version", "1.2.0"}, {"Filename", "/no/such/Alpha.vst3"}};
    document.push_back(weak);
    document.push_back(record("Alpha.vst3.mac64.ovpackage", "1.3"));
    json noFilename = json{{"Package", "Alpha.au.mac64.ovpackage"}, {"Version", "1.0"}};
    document.push_back(noFilename);
    document.push_back(record("Alpha.au.mac64.ovpackage", "1.0"));
    document.push_back(record("Alpha.vst3.win64.ovpackage", "1.0"));
    document.push_back(record("Alpha.vst2.mac.ovpackage", "1.0"));
    writeText(path, document.dump());
    data.setProgress(0.45f);

    data.loadUpdatedPackages();

    const Product& alpha = data.products[0];
    EXPECT_EQ((std::set<int32_t>{17}), alpha.installedPackageFormats);
    ASSERT_EQ(1u, alpha.installed.count(17));
    EXPECT_TRUE(alpha.installed.at(17).updateAvailable);
    EXPECT_EQ("1.2.0", alpha.installed.at(17).installedVersion);
    EXPECT_EQ("/no/such/Alpha.vst3", alpha.installed.at(17).installedPath);
    EXPECT_EQ("Alpha.vst3.mac64.ovpackage", alpha.installed.at(17).packageName);
    // Every listed package adds its format, the unknown key as id 0.
    std::vector<int> ids;
    for (const PackageFormat& format : alpha.packageFormats)
        ids.push_back(format.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<int>{0, 11, 17, 20, 22}), ids);
    float progress = 0;
    ASSERT_TRUE(data.tryGetProgress(progress));
    EXPECT_NEAR(0.85f, progress, 1e-5);
    // The loader never writes.
    EXPECT_EQ(document.dump(), readText(path));
}

TEST_F(WebInstallerDataStatusFileTest, MalformedFileRestoresNothingAndIsStartedAnew)
{
    listAlphaAtOneLocation();
    writeText(path, "[" + record("Alpha.vst3.mac64.ovpackage", "1.0").dump() + ",");
    data.setProgress(0.5f);

    data.loadUpdatedPackages();
    EXPECT_TRUE(data.products[0].installed.empty());
    EXPECT_TRUE(data.products[0].packageFormats.empty());
    float progress = 0;
    ASSERT_TRUE(data.tryGetProgress(progress));
    EXPECT_EQ(0.5f, progress);

    data.saveInstalledStatus(listed("Beta.vst3.mac64.ovpackage"), bundle, "1.0");
    EXPECT_EQ(1u, saved().size());
}

TEST_F(WebInstallerDataStatusFileTest, WhatStandsInTheFilesPlaceIsNeitherWaitedOnNorReadWhole)
{
    listAlphaAtOneLocation();
    const std::string alpha = json::array({record("Alpha.vst3.mac64.ovpackage", "1.0")}).dump();

    struct Case
    {
        const char* what;
        bool (*plant)(const std::string& path, const std::string& document);
        // The save replaces it with a file of the one new record.
        bool replaced;
    };
    const Case cases[] = {
        {"pipe", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600) == 0; }, true},
        {"folder", [](const std::string& path, const std::string&) { return std::filesystem::create_directory(path); },
         false},
        // A good document, but far larger than any real file grows.
        {"file of 17 MiB",
         [](const std::string& path, const std::string& document) {
             writeText(path, document);
             std::error_code error;
             std::filesystem::resize_file(path, uintmax_t(17) << 20, error);
             return !error;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        ASSERT_TRUE(c.plant(path, alpha));
        EXPECT_TRUE(finishesWithoutWaitingOn(path, [this] { data.loadUpdatedPackages(); }));
        EXPECT_TRUE(data.products[0].installed.empty());
        EXPECT_TRUE(finishesWithoutWaitingOn(
            path, [this] { data.saveInstalledStatus(listed("Beta.vst3.mac64.ovpackage"), bundle, "1.0"); }));
        EXPECT_EQ(c.replaced, std::filesystem::is_regular_file(path));
        if (c.replaced) {
            EXPECT_EQ(1u, saved().size());
        }
    }
}
