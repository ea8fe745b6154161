#include "catalogue/WebInstallerData.h"
#include "tests/support/FileText.h"

#include "tests/catalogue/SampleBundle.h"
#include "platform/foundation/SystemRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string vst3Folder = "/Library/Audio/Plug-Ins/VST3";
const std::string auFolder = "/Library/Audio/Plug-Ins/Components";

// The size is a filler value; the tests here compare names, files and versions.
FileInfoEntry listed(const std::string& package, const std::vector<std::string>& filenames, const std::string& version)
{
    FileInfoEntry entry;
    entry.Package = package;
    entry.Filenames = filenames;
    entry.Version = version;
    entry.Size = 100;
    return entry;
}

void addToList(FileInfoMap& list, const FileInfoEntry& entry)
{
    // The outer key is the package's base name, which is what a product's packageBaseNames are
    // matched against; the inner key is the full package name.
    list[WebInstallerData::getPackageBaseName(entry.Package)][entry.Package] = entry;
}

// A catalogue of one location per list given, each product at the location of its index.
class Catalogue
{
public:
    WebInstallerData data{nullptr, nullptr};

    explicit Catalogue(size_t locations)
    {
        // The vectors are sized once, here. Products keep pointers into downloadLocations, so
        // resizing it later would break them.
        data.downloadLocations.resize(locations);
        data.fileInfoMaps.resize(locations);
        for (size_t i = 0; i < locations; ++i)
            data.downloadLocations[i].id = static_cast<int32_t>(i);
    }

    // The returned reference is good only until the next call, since adding a product can move the
    // vector's elements.
    Product& product(const char* name, size_t location)
    {
        // The id is the count before the insertion, so it equals the product's index.
        data.products.emplace_back(static_cast<int32_t>(data.products.size()), name, name, false, true, 1);
        Product& added = data.products.back();
        added.packageBaseNames = {name};
        added.downloadLocation = &data.downloadLocations[location];
        return added;
    }
};

} // namespace

TEST(WebInstallerDataStatusTest, VersionComparison)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"1.2", "1.2.1", -1},
        {"1.2b", "1.2a", 1},
        {"1.2b", "1.10", 1},
        {"", "0", 0},
        {"2", "", 1},
        {"1.02", "1.2", 0},
        {"1.4.2", "1.4.10", -1},
        {"1.4.2", "1.4.1", 1},
        {"1.4.2", "", 1},
        {"0.0", "", 0},
        {"1..2", "1.0.2", 0},
        {"1. 2", "1.2", 0},
        {"1.+2", "1.-2", 1},
        {"1.2 ", "1.2", 1},
        {"99999999999999999999", "9223372036854775807", 0},
        {"1.\xc3\xa9", "1.z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(c.expected, WebInstallerData::versionCompare(c.a, c.b));
        EXPECT_EQ(-c.expected, WebInstallerData::versionCompare(c.b, c.a));
    }
}

TEST(WebInstallerDataStatusTest, SplitKeepsEmptyPieces)
{
    // Empty text gives one empty piece, not an empty list, and a single dot gives two.
    EXPECT_EQ(std::vector<std::string>{""}, WebInstallerData::split(""));
    EXPECT_EQ((std::vector<std::string>{"1", "", "2"}), WebInstallerData::split("1..2"));
    EXPECT_EQ((std::vector<std::string>{"", ""}), WebInstallerData::split("."));
    EXPECT_EQ((std::vector<std::string>{"1", "4", "0b"}), WebInstallerData::split("1.4.0b"));
}

TEST(WebInstallerDataStatusTest, MD5OfAFile)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/";
    std::ofstream(folder + "a.txt", std::ios::binary) << "a";
    std::ofstream(folder + "empty.txt", std::ios::binary);
    std::string digest = "unchanged";
    // An empty file fails just like a missing one, and a failure leaves the caller's string as it
    // was.
    EXPECT_FALSE(WebInstallerData::getMD5(folder + "empty.txt", digest));
    EXPECT_FALSE(WebInstallerData::getMD5(folder + "missing.txt", digest));
    EXPECT_EQ("unchanged", digest);
    EXPECT_TRUE(WebInstallerData::getMD5(folder + "a.txt", digest));
    EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661", digest);
}

TEST(WebInstallerDataStatusTest, InstalledPathsOfAPackageKey)
{
    Catalogue catalogue(1);
    const FileInfoEntry entry = listed("Foo.vst3.mac64u2.ovpackage", {"Foo.vst3", "/abs/Other.vst3"}, "1.0");
    // A relative name is placed in the folder of the package's format, while an absolute one is
    // kept as it is.
    EXPECT_EQ((std::vector<std::string>{systemRootPath(vst3Folder) + "/Foo.vst3", "/abs/Other.vst3"}),
              catalogue.data.getInstalledPaths("vst3.mac64u2", entry));
    // The folder follows the key, not the file extension: "au" puts even Foo.vst3 into the
    // Components folder.
    EXPECT_EQ(std::vector<std::string>{systemRootPath(auFolder) + "/Foo.vst3"},
              catalogue.data.getInstalledPaths("au.mac64", listed("Foo.au.mac64.ovpackage", {"Foo.vst3"}, "1")));
    // An unknown or empty key gives no paths at all, not even the absolute one in the entry.
    EXPECT_TRUE(catalogue.data.getInstalledPaths("vst3.linux", entry).empty());
    EXPECT_TRUE(catalogue.data.getInstalledPaths("", entry).empty());
}

TEST(WebInstallerDataStatusTest, InstalledBundleAndItsVersion)
{
    const std::string folder = systemRootPath(vst3Folder);
    makeBundle(folder + "/Xml.vst3", xmlInfoPlist("1.4.10\r\n"));
    makeBundle(folder + "/Binary.vst3", binaryInfoPlist("CFBundleShortVersionString", "2.0.1"));
    makeBundle(folder + "/NoKey.vst3", xmlInfoPlist(std::nullopt));
    makeBundle(folder + "/Empty.vst3", xmlInfoPlist(""));
    makeBundle(folder + "/Long.vst3", xmlInfoPlist(std::string(300, '7')));
    makeBundle(folder + "/Broken.vst3", "not a list");
    std::filesystem::create_directories(folder + "/Bare.vst3");
    std::ofstream(folder + "/File.vst3") << "plain file";
    // The link points to a bundle folder, which must count as installed under the link's own name.
    std::filesystem::create_symlink(folder + "/Xml.vst3", folder + "/Link.vst3");

    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        std::string installed;
        std::string version;
    };
    // The two functions can settle on different bundles. isInstalled returns the first path that
    // is a folder, whereas getInstalledVersion moves on until a bundle yields a version. With
    // NoKey and Binary the path is NoKey's but the version is Binary's 2.0.1. A key with an empty
    // value counts as a version and ends the search; a missing key or an unreadable list does not.
    const Case cases[] = {
        {"line ends removed", {"Xml.vst3"}, "Xml.vst3", "1.4.10"},
        {"binary list", {"Binary.vst3"}, "Binary.vst3", "2.0.1"},
        {"link followed", {"Link.vst3"}, "Link.vst3", "1.4.10"},
        {"no key, next bundle", {"NoKey.vst3", "Binary.vst3"}, "NoKey.vst3", "2.0.1"},
        {"no key anywhere", {"NoKey.vst3"}, "NoKey.vst3", ""},
        {"empty value counts", {"Empty.vst3", "Binary.vst3"}, "Empty.vst3", ""},
        {"cut to 255 bytes", {"Long.vst3"}, "Long.vst3", std::string(255, '7')},
        {"unreadable list", {"Broken.vst3", "Bare.vst3", "Xml.vst3"}, "Broken.vst3", "1.4.10"},
        {"a file is no bundle", {"File.vst3", "Missing.vst3", "Binary.vst3"}, "Binary.vst3", "2.0.1"},
        {"none", {"File.vst3", "Missing.vst3"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> paths;
        for (const std::string& name : c.names)
            paths.push_back(folder + "/" + name);
        // The empty result has to be told apart here, or the expected value would be the bare
        // folder path.
        EXPECT_EQ(c.installed.empty() ? "" : folder + "/" + c.installed, WebInstallerData::isInstalled(paths));
        EXPECT_EQ(c.version, WebInstallerData::getInstalledVersion(paths));
    }
}

TEST(WebInstallerDataStatusTest, ScanRecordsInstalledMacPackages)
{
    const std::string vst3 = systemRootPath(vst3Folder);
    const std::string au = systemRootPath(auFolder);
    makeBundle(vst3 + "/Current.vst3", xmlInfoPlist("1.4.2"));
    makeBundle(vst3 + "/Old.vst3", xmlInfoPlist("1.4.1"));
    makeBundle(vst3 + "/Newer.vst3", xmlInfoPlist("1.4.10"));
    makeBundle(au + "/NoKey.component", xmlInfoPlist(std::nullopt));
    makeBundle(au + "/NoKeyZero.component", xmlInfoPlist(std::nullopt));
    // Installed under the name a Windows package lists: never looked at.
    makeBundle(vst3 + "/Win.vst3", xmlInfoPlist("0.1"));

    Catalogue catalogue(2);
    catalogue.product("Current", 0);
    catalogue.product("Old", 0);
    catalogue.product("Newer", 0);
    catalogue.product("NoKey", 0);
    catalogue.product("Win", 0);
    // Listed in list 0 only, but located at 1: not matched.
    catalogue.product("Elsewhere", 1);
    FileInfoMap& list = catalogue.data.fileInfoMaps[0];
    addToList(list, listed("Current.vst3.mac64u2.ovpackage", {"Current.vst3"}, "1.4.2"));
    addToList(list, listed("Old.vst3.mac64.ovpackage", {"Old.vst3"}, "1.4.2"));
    addToList(list, listed("Newer.vst3.mac64.ovpackage", {"Newer.vst3"}, "1.4.2"));
    addToList(list, listed("NoKey.au.mac64.ovpackage", {"NoKey.component"}, "1.4.2"));
    addToList(list, listed("NoKey.au.mac.ovpackage", {"NoKeyZero.component"}, "0.0"));
    addToList(list, listed("NoKey.vst3.mac64.ovpackage", {}, "1.0"));
    addToList(list, listed("Win.vst3.win64.ovpackage", {"Win.vst3"}, "1.0"));
    addToList(list, listed("Elsewhere.vst3.mac64.ovpackage", {"Current.vst3"}, "1.0"));
    std::filesystem::create_directories(std::filesystem::path(WebInstallerData::getLocalJsonPath()).parent_path());
    catalogue.data.setProgress(0.5f);

    EXPECT_EQ(0, catalogue.data.queryUpdatedPackages());

    float progress = 0;
    ASSERT_TRUE(catalogue.data.tryGetProgress(progress));
    EXPECT_NEAR(0.85f, progress, 1e-5);
    const std::vector<Product>& products = catalogue.data.products;
    struct Expected
    {
        size_t product;
        int id;
        bool updateAvailable;
        std::string version;
        std::string path;
    };
    const Expected expected[] = {
        {0, 18, false, "1.4.2", vst3 + "/Current.vst3"}, {1, 17, true, "1.4.1", vst3 + "/Old.vst3"},
        {2, 17, false, "1.4.10", vst3 + "/Newer.vst3"},  {3, 22, true, "", au + "/NoKey.component"},
        {3, 21, false, "", au + "/NoKeyZero.component"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(products[e.product].name + std::string(" ") + std::to_string(e.id));
        ASSERT_EQ(1u, products[e.product].installed.count(e.id));
        const InstalledInfo& info = products[e.product].installed.at(e.id);
        EXPECT_EQ(e.updateAvailable, info.updateAvailable);
        EXPECT_EQ(e.version, info.installedVersion);
        EXPECT_EQ(e.path, info.installedPath);
        EXPECT_EQ(1u, products[e.product].installedPackageFormats.count(e.id));
    }
    EXPECT_EQ(2u, products[3].installed.size());
    EXPECT_TRUE(products[4].installed.empty());
    EXPECT_TRUE(products[5].installed.empty());

    // One record per found package, in the order found.
    const std::string status = readText(WebInstallerData::getLocalJsonPath());
    size_t at = 0;
    for (const char* package :
         {"Current.vst3.mac64u2", "Old.vst3.mac64", "Newer.vst3.mac64", "NoKey.au.mac.", "NoKey.au.mac64"}) {
        SCOPED_TRACE(package);
        at = status.find(package, at);
        EXPECT_NE(std::string::npos, at);
    }
    EXPECT_EQ(std::string::npos, status.find("Win.vst3"));

    // A second scan overwrites records in place and adds nothing.
    EXPECT_EQ(0, catalogue.data.queryUpdatedPackages());
    EXPECT_EQ(status.size(), readText(WebInstallerData::getLocalJsonPath()).size());
}

TEST(WebInstallerDataStatusTest, ScanWithoutProductsOrFindingsWritesNothing)
{
    Catalogue empty(1);
    // Without products the scan returns 1. A scan that runs through but finds nothing returns 0,
    // as below.
    EXPECT_EQ(1, empty.data.queryUpdatedPackages());

    Catalogue catalogue(1);
    catalogue.product("Missing", 0);
    addToList(catalogue.data.fileInfoMaps[0], listed("Missing.vst3.mac64.ovpackage", {"Missing.vst3"}, "1.0"));
    // With the folder in place, a missing file can only mean that nothing was written.
    std::filesystem::create_directories(std::filesystem::path(WebInstallerData::getLocalJsonPath()).parent_path());
    EXPECT_EQ(0, catalogue.data.queryUpdatedPackages());
    // The status file's absence makes the next catalogue fetch scan again.
    EXPECT_FALSE(std::filesystem::exists(WebInstallerData::getLocalJsonPath()));
}

// The file is replaced through a new file made while the old one still exists, so an unchanged
// inode shows that a scan left the file alone.
TEST(WebInstallerDataStatusTest, RescanWritesTheFileOnlyWhenAFindingChanged)
{
    const std::string vst3 = systemRootPath(vst3Folder);
    makeBundle(vst3 + "/Same.vst3", xmlInfoPlist("1.0"));
    Catalogue catalogue(1);
    catalogue.product("Same", 0);
    addToList(catalogue.data.fileInfoMaps[0], listed("Same.vst3.mac64.ovpackage", {"Same.vst3"}, "1.0"));
    const std::string path = WebInstallerData::getLocalJsonPath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto inode = [&path] {
        struct stat info
        {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };

    EXPECT_EQ(0, catalogue.data.queryUpdatedPackages());
    const ino_t first = inode();
    const std::string written = readText(path);
    ASSERT_NE(ino_t(0), first);
    EXPECT_EQ(0, catalogue.data.queryUpdatedPackages());
    EXPECT_EQ(first, inode());
    EXPECT_EQ(written, readText(path));

    std::ofstream(vst3 + "/Same.vst3/Contents/Info.plist") << xmlInfoPlist("1.1");
    EXPECT_EQ(0, catalogue.data.queryUpdatedPackages());
    EXPECT_NE(std::string::npos, readText(path).find("\"1.1\""));
}

// A cancel does not throw away the package being read: it is finished and recorded, and only the
// following ones are skipped.
TEST(WebInstallerDataStatusTest, CancelStopsAfterThePackageInHand)
{
    const std::string vst3 = systemRootPath(vst3Folder);
    // The first bundle's Info.plist is a pipe: the scan waits in its read until the test has
    // raised the cancel word, so the cancel lands in the middle of the scan.
    std::filesystem::create_directories(vst3 + "/First.vst3/Contents");
    const std::string pipePath = vst3 + "/First.vst3/Contents/Info.plist";
    // Opening a pipe waits for the other end, and reading it waits for data, so the two threads
    // meet here without any sleeping.
    ASSERT_EQ(0, mkfifo(pipePath.c_str(), 0600));
    makeBundle(vst3 + "/Second.vst3", xmlInfoPlist("1.0"));

    Catalogue catalogue(1);
    catalogue.product("First", 0);
    catalogue.product("Second", 0);
    addToList(catalogue.data.fileInfoMaps[0], listed("First.vst3.mac64.ovpackage", {"First.vst3"}, "1.0"));
    addToList(catalogue.data.fileInfoMaps[0], listed("Second.vst3.mac64.ovpackage", {"Second.vst3"}, "1.0"));
    catalogue.data.requestScanCancel(); // cleared by the scan when it starts

    std::thread feeder([&] {
        // This returns only once the scan has opened the pipe. By then the scan has started and
        // has cleared the request made above, so the next request cannot be lost.
        const int fd = open(pipePath.c_str(), O_WRONLY);
        // Must come before the write: once it has the data, the scan could go on to the second
        // bundle before it sees the request.
        catalogue.data.requestScanCancel();
        const std::string plist = xmlInfoPlist("0.9");
        EXPECT_EQ(static_cast<ssize_t>(plist.size()), write(fd, plist.data(), plist.size()));
        // Closing ends the scan's read; as long as a writer is open, the reader sees no end of
        // file.
        close(fd);
    });
    // 2 is the result of a cancelled scan.
    EXPECT_EQ(2, catalogue.data.queryUpdatedPackages());
    feeder.join();
    // The request is used up by the scan it stopped, so it does not carry over to a later one.
    EXPECT_FALSE(catalogue.data.scanCancelRequested());
    ASSERT_EQ(1u, catalogue.data.products[0].installed.count(17));
    EXPECT_EQ("0.9", catalogue.data.products[0].installed.at(17).installedVersion);
    EXPECT_TRUE(catalogue.data.products[1].installed.empty());

    // A new scan starts afresh.
    std::filesystem::remove(pipePath);
    makeBundle(vst3 + "/First.vst3", xmlInfoPlist("1.0"));
    EXPECT_EQ(0, catalogue.data.queryUpdatedPackages());
    EXPECT_EQ("1.0", catalogue.data.products[0].installed.at(17).installedVersion);
    EXPECT_EQ(1u, catalogue.data.products[1].installed.count(17));
}

TEST(WebInstallerDataStatusTest, UpdateVersionChecksEveryProductListingThePackage)
{
    const std::string vst3 = systemRootPath(vst3Folder);
    makeBundle(vst3 + "/Alpha.vst3", xmlInfoPlist("2.0"));
    Catalogue catalogue(2);
    catalogue.product("Alpha", 0);
    catalogue.product("Alpha", 1);
    catalogue.product("Beta", 0);
    // The same package name is listed at two locations with different versions. The installed 2.0
    // is below 2.1 but equal to 2.0, so only the product at location 0 has an update.
    addToList(catalogue.data.fileInfoMaps[0], listed("Alpha.vst3.mac64.ovpackage", {"Alpha.vst3"}, "2.1"));
    addToList(catalogue.data.fileInfoMaps[1], listed("Alpha.vst3.mac64.ovpackage", {"Alpha.vst3"}, "2.0"));
    std::filesystem::create_directories(std::filesystem::path(WebInstallerData::getLocalJsonPath()).parent_path());

    catalogue.data.updateVersion("Alpha.vst3.mac64.ovpackage");
    const std::vector<Product>& products = catalogue.data.products;
    ASSERT_EQ(1u, products[0].installed.count(17));
    EXPECT_TRUE(products[0].installed.at(17).updateAvailable);
    ASSERT_EQ(1u, products[1].installed.count(17));
    EXPECT_FALSE(products[1].installed.at(17).updateAvailable);
    // Beta does not list the package and must stay untouched.
    EXPECT_TRUE(products[2].installed.empty());
    // Besides updating the products, updateVersion writes the package's record to the status file.
    EXPECT_NE(std::string::npos, readText(WebInstallerData::getLocalJsonPath()).find("Alpha.vst3.mac64.ovpackage"));
}

TEST(WebInstallerDataStatusTest, WordWrapFollowsTheHelper)
{
    // "one two" takes 7 characters and adding " three" would make 13, over the limit of 10, so the
    // blank before "three" becomes the line break.
    EXPECT_EQ("one two\nthree", WebInstallerData::wordWrap("one two three", 10));
    EXPECT_EQ("abc", WebInstallerData::wordWrap("abc", 56));
}
