#include "tools/package/PackageTool.h"

#include "tools/package/KQPackageWriter.h"
#include "base/KQData.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/FileText.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Result
{
    int status;
    std::string out;
    std::string err;
};

// Calls the tool as a function with string streams in place of the console, so no process is
// started and both outputs can be searched.
Result run(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = PackageTool::run(arguments, out, err);
    return {status, out.str(), err.str()};
}

// Creates the parent folders as well. The mode is set by chmod after writing, because the umask
// would alter one given at creation.
void writeFile(const std::string& path, const std::string& text, int mode)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

int modeOf(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Gives each test a fresh tree of three files with the modes 0755, 0644 and 0600, so a mode lost
// on the way is noticed.
class PackageToolTest : public ::testing::Test
{
protected:
    TempRoot root;
    std::string tree;

    void SetUp() override
    {
        tree = root.path() + "/tree";
        std::string binary;
        // Fills 70000 bytes with a repeating pattern: of every 97 bytes the first 30 are zero and
        // the rest vary. At i = 30 the value is 930 % 256 = 162. The content is the same on each
        // run.
        for (int i = 0; i < 70000; ++i)
            binary.push_back(static_cast<char>(i % 97 < 30 ? 0 : (i * 31) % 256));
        writeFile(tree + "/Foo.vst3/Contents/x86_64-linux/Foo.so", binary, 0755);
        writeFile(tree + "/Foo.vst3/Contents/Resources/Info.txt", "Foo 1.0\n", 0644);
        writeFile(tree + "/Foo Manual.pdf", "%PDF-1.4\n", 0600);
    }

    // Lists folders and files relative to the given folder, so two trees in different places can
    // be compared. The sorting is needed because the iterator promises no order.
    std::vector<std::string> treeFiles(const std::string& folder)
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files.push_back(fs::relative(entry.path(), folder).string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

} // namespace

TEST_F(PackageToolTest, CreateVerifyListAndUnpackEveryLayout)
{
    for (const char* layout : {"2", "3", "oldest"}) {
        SCOPED_TRACE(layout);
        const std::string package = root.path() + "/foo-" + layout + ".ovpackage";
        const Result created =
            run({"create", package, tree, "--layout", layout, "--location", "vst3", "--platform", "win64"});
        ASSERT_EQ(0, created.status) << created.err;

        const Result verified = run({"verify", package});
        EXPECT_EQ(0, verified.status) << verified.err;
        EXPECT_EQ(package + ": ok\n", verified.out);

        const Result listed = run({"list", package});
        EXPECT_EQ(0, listed.status);
        const std::string version = std::string(layout) == "oldest" ? "1" : layout;
        EXPECT_EQ(0u, listed.out.find("version " + version + ", location 4, platform 2, product \"Foo\"\n"))
            << listed.out;
        EXPECT_NE(std::string::npos, listed.out.find("dir 0755 0 Foo.vst3\n"));
        EXPECT_NE(std::string::npos, listed.out.find("file 0600 "));

        const std::string out = root.path() + "/out-" + layout;
        const Result unpacked = run({"unpack", package, out});
        ASSERT_EQ(0, unpacked.status) << unpacked.err;
        EXPECT_EQ(treeFiles(tree), treeFiles(out));
        for (const std::string& file : treeFiles(tree)) {
            SCOPED_TRACE(file);
            EXPECT_EQ(modeOf(tree + "/" + file), modeOf(out + "/" + file));
            if (fs::is_regular_file(tree + "/" + file)) {
                EXPECT_EQ(readText(tree + "/" + file), readText(out + "/" + file));
            }
        }
    }
}

// Packs the tree with two scripts, installs it through KQWIDataHelper and checks that both ran, in
// order, with the product name as second argument. Both scripts append to one log, so its text
// shows the order.
TEST_F(PackageToolTest, PackagesWithScriptsInstallAndRunThem)
{
    const std::string log = root.path() + "/log";
    writeFile(root.path() + "/preinstall", "echo \"pre $2\" >> '" + log + "'\n", 0644);
    writeFile(root.path() + "/postinstall", "echo \"post $2\" >> '" + log + "'\n", 0644);
    const std::string package = root.path() + "/scripts.ovpackage";
    // The location is given as a number here; 3 leads to the VST folder checked below.
    const Result created = run({"create", package, tree, "--location", "3", "--pre", root.path() + "/preinstall",
                                "--post", root.path() + "/postinstall"});
    ASSERT_EQ(0, created.status) << created.err;

    KQData image;
    ASSERT_TRUE(image.read(package.c_str(), 0));
    // The image is checked before it is installed, and an install failure prints the helper's two
    // error texts.
    ASSERT_TRUE(KQWIDataHelper::verifyPackage(image.getPtr(), image.getSize()));
    ASSERT_TRUE(KQWIDataHelper::installPackage(image.getPtr(), image.getSize(), ""))
        << KQWIDataHelper::lastErrorStr1 << " " << KQWIDataHelper::lastErrorStr2;
    // The target is looked up below the temporary root, so the install does not touch the real
    // system folder.
    const std::string vst2 = root.at("/Library/Audio/Plug-Ins/VST/Orvanta");
    EXPECT_EQ(readText(tree + "/Foo.vst3/Contents/x86_64-linux/Foo.so"),
              readText(vst2 + "/Foo.vst3/Contents/x86_64-linux/Foo.so"));
    // The first directory or file node in name order is "Foo Manual.pdf".
    EXPECT_EQ("pre Foo\npost Foo\n", readText(log));
    // Scripts are run but not installed as files next to the product.
    EXPECT_FALSE(fs::exists(vst2 + "/preinstall"));

    const Result listed = run({"list", package});
    // The script files were written with mode 0644, yet the package lists them as 0755.
    EXPECT_NE(std::string::npos, listed.out.find("pre 0755 "));
    EXPECT_NE(std::string::npos, listed.out.find("post 0755 "));
}

TEST_F(PackageToolTest, FailuresAreClearAndNonZero)
{
    const std::string package = root.path() + "/p.ovpackage";
    ASSERT_EQ(0, run({"create", package, tree}).status);
    std::string bytes = readText(package);
    bytes[bytes.size() - 3] ^= 0x40;
    writeFile(root.path() + "/corrupt.ovpackage", bytes, 0644);
    writeFile(root.path() + "/short.ovpackage", "kqpk", 0644);
    writeFile(root.path() + "/withempty/empty", "", 0644);
    fs::create_directories(root.path() + "/withlink");
    fs::create_symlink("/etc/passwd", root.path() + "/withlink/link");
    fs::create_directories(root.path() + "/nothing");

    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"no command", {}, 2, "usage:"},
        {"unknown command", {"frob"}, 2, "unknown command frob"},
        {"missing folder", {"create", package, root.path() + "/missing"}, 1, "cannot read folder"},
        {"bad layout", {"create", package, tree, "--layout", "7"}, 2, "bad option --layout 7"},
        {"bad location", {"create", package, tree, "--location", "moon"}, 2, "bad option --location moon"},
        {"option without value", {"create", package, tree, "--platform"}, 2, "--platform needs a value"},
        {"empty file", {"create", package, root.path() + "/withempty"}, 1, "empty files cannot be installed"},
        {"link in the tree", {"create", package, root.path() + "/withlink"}, 1, "only folders and regular files"},
        {"empty folder", {"create", package, root.path() + "/nothing"}, 1, "nothing to package"},
        {"missing script", {"create", package, tree, "--pre", root.path() + "/none"}, 1, "cannot read pre-install"},
        {"corrupt package",
         {"verify", root.path() + "/corrupt.ovpackage"},
         1,
         "File corrupted. Installer was corrupted."},
        {"short package", {"list", root.path() + "/short.ovpackage"}, 1, "too small to be a package"},
        {"missing package", {"unpack", root.path() + "/none.ovpackage", root.path() + "/o"}, 1, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = run(c.arguments);
        EXPECT_EQ(c.status, result.status);
        EXPECT_NE(std::string::npos, result.err.find(c.message)) << result.err;
    }
    EXPECT_EQ(0, run({"verify", package}).status);
}

// Both parsers turn a word into its number. A location may also be given in digits, but the digits
// must be the whole text: "7" is taken, "7x" is not. An empty platform is refused.
TEST_F(PackageToolTest, ParsesLocationAndPlatformNames)
{
    int value = 0;
    EXPECT_TRUE(PackageTool::parseLocation("aax", value));
    EXPECT_EQ(locationAAX, value);
    EXPECT_TRUE(PackageTool::parseLocation("7", value));
    EXPECT_EQ(7, value);
    EXPECT_FALSE(PackageTool::parseLocation("7x", value));
    EXPECT_TRUE(PackageTool::parsePlatform("any", value));
    EXPECT_EQ(platformAny, value);
    EXPECT_TRUE(PackageTool::parsePlatform("venue", value));
    EXPECT_EQ(platformVenue, value);
    EXPECT_FALSE(PackageTool::parsePlatform("", value));
}
