#include "catalogue/WebInstallerData.h"

#include "catalogue/KQWIInstallerBundle.h"
#include "base/KQData.h"
#include "base/KQPackage.h"
#include "base/KQUtils.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CNewFileSelector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using VSTGUI::CNewFileSelector;

namespace {

std::string home()
{
    return std::getenv("HOME");
}

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = home() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string words(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) {
        char word[4];
        kq_int32tobuf(word, value);
        bytes.append(word, 4);
    }
    return bytes;
}

// The header of a bundle and its text; no packages behind it.
std::string bundle(int platform, int count, const std::string& text)
{
    return "kqbd" + words({platform, count, static_cast<int>(text.size())}) + text;
}

// A bundle of no packages whose text is `length` zero bytes, stored sparse.
std::string sparseBundle(const std::string& name, uint64_t length)
{
    const std::string path = writeFile(name, "kqbd" + words({0, 0, static_cast<int>(length)}));
    std::filesystem::resize_file(path, 16 + length);
    return path;
}

// The first 32 bytes of a package header: magic, digest, version, location and platform.
std::string packageHeader(int location, int platform)
{
    return "kqpk" + std::string(16, '\0') + words({3, location, platform});
}

class WebInstallerDataImportTest : public ::testing::Test
{
protected:
    WebInstallerData data{nullptr, nullptr};
    std::string path = "unchanged";

    bool import(const std::vector<std::string>& files) { return data.importInstallerFiles(files, path); }
};

} // namespace

TEST_F(WebInstallerDataImportTest, BundleChecksGiveTheirTexts)
{
    const char* const valid = "Please choose a valid OV installer bundle.";
    const std::filesystem::path folder = home() + "/folder.ovbundle";
    std::filesystem::create_directories(folder);
    // A pipe in a bundle's place is refused, not read from (which would wait for a writer).
    const std::string pipe = home() + "/pipe.ovbundle";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
    struct Case
    {
        const char* what;
        std::string path;
        const char* line1;
        const char* line2;
        int importedPlatform;
    };
    const Case cases[] = {
        {"missing", home() + "/missing.ovbundle", "Error: Invalid installer bundle (ImportError1) ", valid, -7},
        {"a folder", folder.string(), "Error: Invalid installer bundle (ImportError1) ", valid, -7},
        {"a pipe", pipe, "Error: Invalid installer bundle (ImportError1) ", valid, -7},
        {"15 bytes", writeFile("short.ovbundle", bundle(0, 0, "").substr(0, 15)),
         "Error: Invalid installer bundle (ImportError2)", valid, -7},
        {"wrong magic", writeFile("magic.ovbundle", "kqbx" + words({0, 0, 0})),
         "Error: Invalid installer bundle (ImportError3)", valid, 0},
        {"Windows 64-bit", writeFile("win.ovbundle", bundle(2, 0, "")), "Error (ImportError4): This OV installer file",
         "contains software for a different platform.", 2},
        {"text past the end", writeFile("text.ovbundle", "kqbd" + words({0, 1, 1000}) + std::string(999, 't')),
         "Error: Invalid installer bundle (ImportError2)", valid, 0},
        {"text length near 4 GiB", writeFile("huge.ovbundle", "kqbd" + words({0, 1, -2})),
         "Error: Invalid installer bundle (ImportError2)", valid, 0},
        {"count beyond what the data can hold", writeFile("count.ovbundle", "kqbd" + words({0, -1, 0})),
         "Error: Invalid installer bundle (ImportError2)", valid, 0},
        // A real reply is tens of KiB; the file holds all of this one.
        {"text longer than any catalogue reply", sparseBundle("long.ovbundle", WebInstallerData::largestReply + 1),
         "Error: Invalid installer bundle (ImportError2)", valid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.importedPlatform = -7;
        data.replyText = "before";
        data.importBundlePath = "before";
        EXPECT_FALSE(import({c.path}));
        EXPECT_EQ(c.line1, data.messageLine1);
        EXPECT_EQ(c.line2, data.messageLine2);
        EXPECT_EQ(c.importedPlatform, data.importedPlatform);
        EXPECT_EQ(std::vector<std::string>{c.path}, data.bundleFiles);
        EXPECT_EQ(c.path, path);
        EXPECT_EQ("before", data.replyText);
        EXPECT_EQ("before", data.importBundlePath);
    }
}

TEST_F(WebInstallerDataImportTest, AcceptedBundleTellsTheWorkerWhereItsPackagesAre)
{
    const std::string first = writeFile("first.ovbundle", bundle(0, 3, std::string("<reply>\0</reply>", 16)));
    const std::string second = writeFile("second.ovbundle", bundle(2, 1, ""));
    data.packageCount = 9;
    data.packageFiles = {"old"};
    // Only the first bundle is used; the path names the last file taken.
    EXPECT_TRUE(import({first, second}));
    EXPECT_EQ(second, path);
    EXPECT_EQ((std::vector<std::string>{first, second}), data.bundleFiles);
    EXPECT_TRUE(data.packageFiles.empty());
    EXPECT_EQ(first, data.importBundlePath);
    EXPECT_EQ(std::string("<reply>\0</reply>", 16), data.replyText);
    EXPECT_EQ(16u + 16u, data.firstPackageOffset);
    EXPECT_EQ(3, data.packageCount);
    EXPECT_EQ(0, data.importedPlatform);

    // The empty bundle of 16 bytes passes, with nothing in it.
    EXPECT_TRUE(import({writeFile("empty.ovbundle", bundle(0, 0, ""))}));
    EXPECT_EQ(16u, data.firstPackageOffset);
    EXPECT_EQ(0, data.packageCount);
    EXPECT_EQ("", data.replyText);

    // So does a text as long as the longest catalogue reply.
    EXPECT_TRUE(import({sparseBundle("longest.ovbundle", WebInstallerData::largestReply)}));
    EXPECT_EQ(WebInstallerData::largestReply, data.replyText.size());
    EXPECT_EQ(16u + WebInstallerData::largestReply, data.firstPackageOffset);
}

TEST_F(WebInstallerDataImportTest, PackageFilesSuitingThisSystemAreTaken)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool taken;
    };
    const Case cases[] = {
        {"for the Mac", packageHeader(locationVST3, platformMac), true},
        {"for Windows", packageHeader(locationVST3, platformWindows64), false},
        {"any platform, applications folder", packageHeader(locationApplications, platformAny), true},
        {"any platform, temporary folder", packageHeader(locationTemp, platformAny), true},
        {"any platform, AU folder", packageHeader(locationAU, platformAny), false},
        {"any platform, NetDSP folder", packageHeader(locationNetDSP, platformAny), false},
        {"20 bytes", packageHeader(locationVST3, platformMac).substr(0, 20), false},
    };
    const std::string pipe = home() + "/pipe.ovpackage";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
    EXPECT_FALSE(import({pipe}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = writeFile("p.ovpackage", c.bytes);
        EXPECT_EQ(c.taken, import({file}));
        EXPECT_EQ(c.taken ? std::vector<std::string>{file} : std::vector<std::string>{}, data.packageFiles);
        EXPECT_EQ(c.taken ? file : "", path);
    }

    // The package test comes first, so a bundle name with "ovpackage" in it is taken as a package;
    // files of other names are skipped.
    const std::string both = writeFile("a.ovpackage.ovbundle", packageHeader(locationVST3, platformMac));
    const std::string other = writeFile("notes.txt", packageHeader(locationVST3, platformMac));
    EXPECT_TRUE(import({both, other}));
    EXPECT_EQ(std::vector<std::string>{both}, data.packageFiles);
    EXPECT_TRUE(data.bundleFiles.empty());
    EXPECT_EQ(both, path);
    EXPECT_FALSE(import({}));
    EXPECT_EQ("", path);
}

TEST_F(WebInstallerDataImportTest, DialogOffersBundlesAndWithAThirdLocationPackagesToo)
{
    auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 10, 10), nullptr);
    data.frame = frame;
    const std::string bundlePath = writeFile("Installer.ovbundle", bundle(0, 0, ""));
    const std::string packagePath = writeFile("One.ovpackage", packageHeader(locationVST3, platformMac));
    std::vector<CNewFileSelector::Request> requests;
    std::vector<std::string> answer;
    CNewFileSelector::setModalHandler([&](const CNewFileSelector::Request& request) {
        requests.push_back(request);
        return answer;
    });

    answer = {bundlePath, packagePath};
    EXPECT_TRUE(data.importInstaller(path));
    // One file at a time without the third location.
    EXPECT_EQ(bundlePath, path);
    EXPECT_TRUE(data.packageFiles.empty());

    data.atLeastThreeLocations = true;
    answer = {packagePath, bundlePath};
    EXPECT_TRUE(data.importInstaller(path));
    EXPECT_EQ(bundlePath, path);
    EXPECT_EQ(std::vector<std::string>{packagePath}, data.packageFiles);

    answer = {};
    EXPECT_FALSE(data.importInstaller(path));
    EXPECT_EQ("", path);
    EXPECT_TRUE(data.packageFiles.empty());
    EXPECT_TRUE(data.bundleFiles.empty());
    CNewFileSelector::setModalHandler({});

    ASSERT_EQ(3u, requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const CNewFileSelector::Request& request = requests[i];
        const bool several = i > 0;
        EXPECT_EQ(CNewFileSelector::kSelectFile, request.style);
        EXPECT_EQ("Import product installer...", request.title);
        EXPECT_EQ(several, request.allowMultiple);
        ASSERT_EQ(several ? 2u : 1u, request.extensions.size());
        EXPECT_EQ("Orvanta Installer", request.extensions[0].getDescription().getString());
        EXPECT_EQ("ovbundle", request.extensions[0].getExtension().getString());
        if (several) {
            EXPECT_EQ("ovpackage", request.extensions[1].getExtension().getString());
        }
        EXPECT_EQ("ovbundle", request.defaultExtension);
    }
    data.frame = nullptr;
    frame->forget();
}
