/*
 * Builds package images in memory, installs them below a temporary root and compares the resulting
 * file tree, modes, script log and error texts with what is expected. A test fills a
 * KQPackageWriter, the fixture's install() turns it into bytes and hands them to
 * KQWIDataHelper::installPackage, and the helpers modeOf(), lines() and expectFailure() inspect
 * the result. The user, the home folder and the two error texts are static members of
 * KQWIDataHelper, so the fixture sets them before a test, and the texts must be read before
 * another call replaces them. A few tests call getRootPath, mkdirRecursive and kqsystem directly.
 */
#include "base/KQWIDataHelper.h"

#include "tests/base/PackageImage.h"
#include "tests/support/FileText.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using packageimage::build;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Uses lstat, so a symbolic link is reported as itself and not as the file it points to. The mask
// keeps the permission, set-id and sticky bits and drops the file type. A missing path gives -1,
// which equals no mode, so a mode check also proves that the path exists.
int modeOf(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// A script that appends its argument count and arguments, one per line, to `log`.
std::string recorder(const std::string& log)
{
    // The shell's printf reuses its format for each operand, so script path, count and arguments
    // each get a line of their own. Appending lets several scripts share one log and keeps the
    // order in which they ran. The log path stands in single quotes and so must not contain one.
    return "printf '%s\\n' \"$0\" \"$#\" \"$@\" >> '" + log + "'\n";
}

// GoogleTest creates a new fixture object for each test, so `root` is constructed and destroyed
// once per test.
class PackageInstallTest : public ::testing::Test
{
protected:
    TempRoot root;

    // Fixed values make the script arguments predictable on any machine. Clearing the error texts
    // ensures that a text found later was set during the same test.
    void SetUp() override
    {
        KQWIDataHelper::currentUser = "alice";
        KQWIDataHelper::currentHomeDir = "/Users/alice";
        KQWIDataHelper::lastErrorStr1.clear();
        KQWIDataHelper::lastErrorStr2.clear();
    }

    // The values are static and would otherwise stay visible to whatever runs next in this
    // process.
    void TearDown() override
    {
        KQWIDataHelper::currentUser.clear();
        KQWIDataHelper::currentHomeDir.clear();
    }

    // With an empty target the package's location code picks the root; a non-empty target is the
    // root itself.
    bool install(const KQPackageWriter& writer, const std::string& target = "")
    {
        const Bytes image = build(writer);
        return KQWIDataHelper::installPackage(image.data(), image.size(), target);
    }

    // Call it directly after the failing call. It uses EXPECT, so a loop over cases goes on after
    // a mismatch.
    void expectFailure(const std::string& title, const std::string& detail)
    {
        EXPECT_EQ(title, KQWIDataHelper::lastErrorStr1);
        EXPECT_EQ(detail, KQWIDataHelper::lastErrorStr2);
    }

    // A file that cannot be opened gives an empty list, so a script that never ran shows up as
    // missing lines.
    std::vector<std::string> lines(const std::string& path)
    {
        std::vector<std::string> result;
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            result.push_back(line);
        return result;
    }
};

} // namespace

TEST_F(PackageInstallTest, InstallsBelowTheLocationRootAndRunsScriptsWithTheirArguments)
{
    const std::string log = root.path() + "/scripts.log";
    KQPackageWriter writer;
    writer.location = locationAU;
    // If the folder were already there, the extra line "early" would break the comparison of the
    // log below. In the expected case `test` fails and is the last command run, so the script ends
    // with a non-zero status and the install must succeed all the same.
    writer.addPreInstallScript("pre.sh", recorder(log) + "test -e Foo.component && echo early >> '" + log + "'\n");
    writer.addDirectory("Foo.component", 0755);
    // The three nodes have different modes, so a mode that is swapped between nodes or left at a
    // default is noticed.
    writer.addDirectory("Foo.component/Contents", 0700);
    writer.addFile("Foo.component/Contents/Info.plist", std::string("<plist/>"), 0640);
    writer.addPostInstallScript("post.sh", recorder(log));
    ASSERT_TRUE(install(writer)) << KQWIDataHelper::lastErrorStr1 << KQWIDataHelper::lastErrorStr2;

    const std::string components = root.at("/Library/Audio/Plug-Ins/Components");
    EXPECT_EQ("<plist/>", readText(components + "/Foo.component/Contents/Info.plist"));
    EXPECT_EQ(0640, modeOf(components + "/Foo.component/Contents/Info.plist"));
    EXPECT_EQ(0700, modeOf(components + "/Foo.component/Contents"));
    // Scripts are written into the root to be run and are gone once the install is over.
    EXPECT_FALSE(fs::exists(components + "/pre.sh"));
    EXPECT_FALSE(fs::exists(components + "/post.sh"));
    // Five lines per script: its path, the argument count, then user, product name and home
    // folder. The product name "Foo" is the first folder's name without its extension.
    const std::vector<std::string> expected = {
        components + "/pre.sh",  "3", "alice", "Foo", "/Users/alice",
        components + "/post.sh", "3", "alice", "Foo", "/Users/alice",
    };
    EXPECT_EQ(expected, lines(log));
}

TEST_F(PackageInstallTest, ScriptArgumentsFallBackToTheEnvironmentAndRoot)
{
    const std::string log = root.path() + "/scripts.log";
    // The fixture's values have to go first, because the fallbacks apply only when they are empty.
    KQWIDataHelper::currentUser.clear();
    KQWIDataHelper::currentHomeDir.clear();
    const char* savedUser = std::getenv("USER");
    // Copied into a string because the pointer from getenv need not stay valid once the
    // environment changes.
    const std::string user = savedUser != nullptr ? savedUser : "";
    unsetenv("USER");

    KQPackageWriter writer;
    writer.location = locationTemp;
    writer.addPostInstallScript("post.sh", recorder(log));
    // The result is kept instead of asserted here: a failing ASSERT leaves the function at once,
    // and USER would stay unset for later tests.
    const bool installed = install(writer);
    if (savedUser != nullptr)
        setenv("USER", user.c_str(), 1);
    ASSERT_TRUE(installed);

    // No directory or file node: the product name is empty and left out. The script lies in a
    // folder of its own below the temporary folder.
    const std::vector<std::string> got = lines(log);
    // Path, count, user and home make four lines. It has to be an ASSERT because got[0] is read
    // next.
    ASSERT_EQ(4u, got.size());
    const fs::path script = got[0];
    EXPECT_EQ("post.sh", script.filename());
    EXPECT_EQ(root.at("/tmp"), script.parent_path().parent_path());
    // rfind with position 0 can match only at the start, so a result of 0 means that the folder
    // name begins with this prefix.
    EXPECT_EQ(0, script.parent_path().filename().string().rfind("Orvanta-install-", 0));
    // With neither a stored user nor USER the name becomes "root". The count is 2 because the
    // empty product name is not passed at all, which moves the home folder to the second place.
    const std::vector<std::string> arguments = {"2", "root", root.home()};
    EXPECT_EQ(arguments, std::vector<std::string>(got.begin() + 1, got.end()));
}

TEST_F(PackageInstallTest, ProductNameRules)
{
    struct Case
    {
        const char* what;
        int32_t type;
        std::string path;
        std::string productName;
    };
    // For a file, the words Manual, Handbuch and Anleitung are dropped together with the
    // extension. For a folder only the extension goes, so "Qux Manual.bundle" keeps its word.
    const Case cases[] = {
        {"folder", nodeDirectory, "Foo.component", "Foo"},
        {"manual", nodeFile, "Foo Manual.pdf", "Foo"},
        {"handbook", nodeFile, "Bar Handbuch.pdf", "Bar"},
        {"instructions", nodeFile, "Baz Anleitung.pdf", "Baz"},
        {"folder keeps the word", nodeDirectory, "Qux Manual.bundle", "Qux Manual"},
        {"no extension", nodeDirectory, "Plain", "Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQPackageWriter writer;
        writer.location = locationApplications;
        if (c.type == nodeDirectory)
            writer.addDirectory(c.path, 0755);
        else
            writer.addFile(c.path, std::string("x"), 0644);
        ASSERT_TRUE(install(writer));
        // The product name is visible here only through the root it produces: "Foo Manual.pdf"
        // must end up as /Applications/Orvanta/Foo/Foo Manual.pdf.
        EXPECT_TRUE(fs::exists(root.at("/Applications/Orvanta/" + c.productName + "/" + c.path)));
    }
}

TEST_F(PackageInstallTest, RootsByLocationCode)
{
    // Code 0 ignores the product name "X", while code 6 further down appends a non-empty one as a
    // folder.
    EXPECT_EQ(root.at("/Library/Application Support/Orvanta/Plugins"), KQWIDataHelper::getRootPath(0, 0, "X"));
    EXPECT_EQ(root.at("/Library/Application Support/Avid/Audio/Plug-Ins"), KQWIDataHelper::getRootPath(2, 3, ""));
    EXPECT_EQ(root.at("/Library/Audio/Plug-Ins/VST/Orvanta"), KQWIDataHelper::getRootPath(3, 0, ""));
    EXPECT_EQ(root.at("/Library/Audio/Plug-Ins/VST3"), KQWIDataHelper::getRootPath(4, 0, ""));
    EXPECT_EQ(root.at("/Library/Audio/Plug-Ins/NDAPI"), KQWIDataHelper::getRootPath(5, 0, ""));
    EXPECT_EQ(root.at("/Applications/Orvanta"), KQWIDataHelper::getRootPath(6, 0, ""));
    EXPECT_EQ(root.at("/Applications/Orvanta/Foo"), KQWIDataHelper::getRootPath(6, 0, "Foo"));
    EXPECT_EQ(root.at("/tmp"), KQWIDataHelper::getRootPath(7, 0, ""));
    // An unknown code gives an empty path and no default folder.
    EXPECT_EQ("", KQWIDataHelper::getRootPath(8, 0, ""));

    KQPackageWriter unknown;
    unknown.location = 8;
    unknown.addDirectory("Foo", 0755);
    EXPECT_FALSE(install(unknown));
    // The detail is empty because the root for code 8 is empty as well.
    expectFailure("Couldn't create directory.", "");

    KQPackageWriter empty;
    empty.location = locationVST3;
    // A package without nodes is a success and still creates its root.
    EXPECT_TRUE(install(empty));
    EXPECT_TRUE(fs::is_directory(root.at("/Library/Audio/Plug-Ins/VST3")));
}

TEST_F(PackageInstallTest, PassesFailAtTheirFirstBrokenNode)
{
    const std::string target = root.path() + "/target";
    struct Case
    {
        const char* what;
        KQPackageWriter writer;
        bool installed;
        std::string title;
        std::string detail;
    };
    // The elements are value-initialised, so `installed` is false and the texts are empty until
    // set. Failing cases therefore set only their texts, and succeeding ones only the flag.
    std::vector<Case> cases(8);
    cases[0].what = "directory node after a file inside it";
    // Folders are made in a pass before the files, so it does no harm that the node for A comes
    // second.
    cases[0].writer.addFile("A/file", std::string("1"), 0644);
    cases[0].writer.addDirectory("A", 0755);
    cases[0].installed = true;

    cases[1].what = "directory node after its own subdirectory";
    // Within the folder pass node order counts: B does not exist yet when B/sub is made, and the
    // missing parent is not created for it.
    cases[1].writer.addDirectory("B/sub", 0755);
    cases[1].writer.addDirectory("B", 0755);
    cases[1].title = "Couldn't create directory.";
    cases[1].detail = target + "/B/sub";

    cases[2].what = "pre-install script inside a folder of the package";
    cases[2].writer.addDirectory("C", 0755);
    // Pre-install scripts are written and run before the folder pass, so C is not there yet even
    // though its node comes first.
    cases[2].writer.addPreInstallScript("C/pre.sh", "true\n");
    cases[2].title = "Couldn't set file attributes";
    cases[2].detail = target + "/C/pre.sh";

    cases[3].what = "payload that does not decode";
    cases[3].writer.addRawNode(nodeFile, 0644, "D", {'k', 'q', '7', '7', 0, 0, 0, 2, 0xFF});
    cases[3].title = "Error";
    cases[3].detail = "Unpack failed.";

    cases[4].what = "payload that does not decode, custom icon";
    cases[4].writer.addDirectory("E", 0755);
    // The name ends in a carriage return, as the file that holds a folder's custom icon does on
    // macOS. The same kind of broken payload under an ordinary name fails the install.
    cases[4].writer.addRawNode(nodeFile, 0644, "E/Icon\r", {1, 2, 3});
    cases[4].installed = true;

    cases[5].what = "stream of decoded size 0";
    cases[5].writer.addRawNode(nodeFile, 0644, "F", {'k', 'q', '7', '7', 0, 0, 0, 0, 0x80, 0});
    cases[5].title = "Error";
    cases[5].detail = "Unpack failed.";

    cases[6].what = "the tolerated preset";
    // The doubled backslash is one literal backslash in the node's name, not an escape for a
    // character code.
    cases[6].writer.addRawNode(nodeFile, 0644, "Castellan QR-4\\07 Female Voice 4.preset", {});
    cases[6].installed = true;

    cases[7].what = "stream that declares more than it can produce";
    // A huge declared size must end in the same error as any other payload that does not decode.
    cases[7].writer.addRawNode(nodeFile, 0644, "G", {'k', 'q', '7', '7', 0x7F, 0xFF, 0xFF, 0xFF, 0x40, 'a', 0});
    cases[7].title = "Error";
    cases[7].detail = "Unpack failed.";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the target, so the install also has to create the root itself.
        fs::remove_all(target);
        EXPECT_EQ(c.installed, install(c.writer, target));
        if (!c.installed)
            expectFailure(c.title, c.detail);
    }
    // Tolerated nodes whose payload did not decode leave no file.
    EXPECT_FALSE(fs::exists(target + "/Castellan QR-4\\07 Female Voice 4.preset"));
    // The last case failed at a file, yet its root remains: folders made before the failure are
    // not taken back.
    EXPECT_TRUE(fs::is_directory(target));
}

// Enough files over enough folders that several are written at once: the result is that of
// writing them one by one in node order.
TEST_F(PackageInstallTest, ManyFilesInSeveralFoldersInstallAsInNodeOrder)
{
    const std::string target = root.path() + "/many";
    // Modes repeat every 4 files and folders every 5, so each folder receives files of all four
    // modes.
    const int modes[] = {0644, 0600, 0755, 0640};
    KQPackageWriter writer;
    for (int f = 0; f < 5; ++f)
        writer.addDirectory("F" + std::to_string(f), 0755);
    writer.addFile("F1/twice", std::string("first"), 0644);
    for (int i = 0; i < 200; ++i) {
        // Length and letter both depend on i, so mixed-up or cut-off contents are noticed. File
        // 27, for example, is 190 times 'b', lies in F2 and has mode 0640. Lengths run from 1 to
        // 1394 bytes.
        const std::string content(static_cast<size_t>(1 + i * 7), static_cast<char>('a' + i % 26));
        writer.addFile("F" + std::to_string(i % 5) + "/f" + std::to_string(i), content, modes[i % 4]);
    }
    writer.addFile("top", std::string("at the root"), 0600);
    // The same file by another spelling, later in node order: its bytes win.
    writer.addFile("./F1//twice", std::string("second"), 0600);
    ASSERT_TRUE(install(writer, target)) << KQWIDataHelper::lastErrorStr1 << KQWIDataHelper::lastErrorStr2;

    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const std::string path = target + "/F" + std::to_string(i % 5) + "/f" + std::to_string(i);
        EXPECT_EQ(std::string(static_cast<size_t>(1 + i * 7), static_cast<char>('a' + i % 26)), readText(path));
        EXPECT_EQ(modes[i % 4], modeOf(path));
    }
    EXPECT_EQ("at the root", readText(target + "/top"));
    EXPECT_EQ("second", readText(target + "/F1/twice"));
    // The mode comes from the later node too, 0600 instead of 0644, so bytes and mode always
    // belong to the same node.
    EXPECT_EQ(0600, modeOf(target + "/F1/twice"));
}

TEST_F(PackageInstallTest, ManyFilesFailAtTheFirstBrokenNodeInNodeOrder)
{
    const std::string target = root.path() + "/broken";
    const std::string outside = root.path() + "/outside";
    // The same bytes as in the single-file case above, so that here only the position among many
    // files matters.
    const std::vector<uint8_t> undecodable = {'k', 'q', '7', '7', 0, 0, 0, 2, 0xFF};
    struct Case
    {
        const char* what;
        // Node positions (counted among the file nodes) of the two broken nodes.
        int undecodableAt;
        // This file goes to Missing/, for which the package has no folder node, so it cannot be
        // created.
        int unfolderedAt;
        // F3 then becomes a link to a folder outside the root. File 3 is the first one below it (3
        // % 5 == 3), which is why firstBroken is 3 in that row.
        bool linkedFolder;
        std::string title;
        std::string detail;
        // Index of the first file node that fails. Its error must be the one reported, even if a
        // later broken node is reached earlier in time.
        int firstBroken;
    };
    // The first two rows swap the positions 120 and 160 of the same two faults. The reported error
    // has to change with them, which shows that the position decides and not the kind of fault.
    const Case cases[] = {
        {"payload that does not decode, then a file without its folder", 120, 160, false, "Error", "Unpack failed.",
         120},
        {"a file without its folder, then a payload that does not decode", 160, 120, false,
         "Couldn't set file attributes", target + "/Missing/f120", 120},
        {"a folder that is a link leading out, before both", 160, 170, true, "Error", "Invalid path in package.", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(target);
        fs::remove_all(outside);
        fs::create_directories(target);
        fs::create_directories(outside);
        KQPackageWriter writer;
        for (int f = 0; f < 5; ++f) {
            // The link has to be in place before the install. F3 gets no folder node, because that
            // node would fail in the folder pass, before any file is reached.
            if (c.linkedFolder && f == 3)
                fs::create_directory_symlink(outside, target + "/F3");
            else
                writer.addDirectory("F" + std::to_string(f), 0755);
        }
        std::vector<std::string> paths;
        for (int i = 0; i < 200; ++i) {
            std::string path = "F" + std::to_string(i % 5) + "/f" + std::to_string(i);
            if (i == c.unfolderedAt)
                path = "Missing/f" + std::to_string(i);
            if (i == c.undecodableAt)
                writer.addRawNode(nodeFile, 0644, path, undecodable);
            else
                writer.addFile(path, "file " + std::to_string(i), 0644);
            // Records the path actually used, including the Missing/ one, so that the checks below
            // can look it up by index.
            paths.push_back(path);
        }
        EXPECT_FALSE(install(writer, target));
        expectFailure(c.title, c.detail);
        // Files before the first broken node must be complete. Nothing is asserted about files
        // after it, since some may already have been written.
        for (int i = 0; i < c.firstBroken; ++i)
            EXPECT_EQ("file " + std::to_string(i), readText(target + "/" + paths[i])) << paths[i];
        // symlink_status looks at the entry itself, so a dangling link left at this path would
        // count as a leftover too.
        EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/" + paths[c.firstBroken])));
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

TEST_F(PackageInstallTest, SigningWrapperGetsItsLink)
{
    const std::string target = root.path() + "/aax";
    const std::string bundle = "Foo.aaxplugin/Contents";
    KQPackageWriter writer;
    // The entries are suffixes to `bundle`, except the empty one, which stands for the top folder
    // Foo.aaxplugin. Parents come before their children because a folder node does not create
    // missing parents.
    for (const char* folder :
         {"", "/", "/__Pace_Eden.bundle", "/__Pace_Eden.bundle/Contents", "/__Pace_Eden.bundle/Contents/Resources",
          "/__Pace_Eden.bundle/Contents/Resources/Signatures", "/Resources", "/Resources/__Pace_Eden",
          "/Resources/__Pace_Eden/Signatures"})
        writer.addDirectory(*folder ? bundle + folder : std::string("Foo.aaxplugin"), 0755);
    // The only file node in the package. The link checked below has no node of its own; the
    // installer adds it.
    writer.addFile(bundle + "/__Pace_Eden.bundle/Contents/Resources/Signatures/codesign.dsig", std::string("sig"),
                   0644);
    ASSERT_TRUE(install(writer, target)) << KQWIDataHelper::lastErrorStr1 << KQWIDataHelper::lastErrorStr2;

    const std::string link = target + "/" + bundle + "/Resources/__Pace_Eden/Signatures/codesign.dsig";
    ASSERT_TRUE(fs::is_symlink(link));
    // The target is relative to the folder that holds the link: three steps up from
    // Contents/Resources/__Pace_Eden/Signatures lead to Contents. The link therefore still works
    // when the whole bundle is moved.
    EXPECT_EQ("../../../__Pace_Eden.bundle/Contents/Resources/Signatures/codesign.dsig", fs::read_symlink(link));
    EXPECT_EQ("sig", readText(link));
}

TEST_F(PackageInstallTest, RefusesPathsOutsideTheRootBeforeDoingAnything)
{
    // Two levels deep, so that "../outside" would land in inside/ within the temporary root, where
    // the checks below can find it.
    const std::string target = root.path() + "/inside/root";
    const std::string marker = root.path() + "/ran";
    struct Case
    {
        const char* what;
        int32_t type;
        std::string path;
    };
    // "a/.." would resolve to the root itself and is refused as well, so a parent step is rejected
    // even when it does not climb out.
    const Case cases[] = {
        {"absolute", nodeFile, root.path() + "/outside"},
        {"parent", nodeFile, "../outside"},
        {"parent inside", nodeDirectory, "a/../../outside"},
        {"trailing parent", nodeDirectory, "a/.."},
        {"empty", nodeFile, ""},
        {"script", nodePostInstallScript, "../outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQPackageWriter writer;
        // A valid script and a valid folder precede the bad node. If paths were checked only as
        // each node is reached, the script would already have left its marker.
        writer.addPreInstallScript("pre.sh", "touch '" + marker + "'\n");
        writer.addDirectory("a", 0755);
        if (c.type == nodeDirectory)
            writer.addDirectory(c.path, 0755);
        else if (c.type == nodeFile)
            writer.addFile(c.path, std::string("x"), 0644);
        else
            writer.addPostInstallScript(c.path, "touch '" + marker + "'\n");
        EXPECT_FALSE(install(writer, target));
        expectFailure("Error", "Invalid path in package.");
        EXPECT_FALSE(fs::exists(marker));
        // Not even the root may be created, so the paths have to be checked before the first
        // change on disk.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(root.path() + "/inside/outside"));
        EXPECT_FALSE(fs::exists(root.path() + "/outside"));
    }

    // Location 6 puts the product name into the root: "..." would climb out of it.
    KQPackageWriter climbing;
    // Dropping the extension from "..." leaves "..", and the product name is a folder of this
    // root.
    climbing.location = locationApplications;
    climbing.addDirectory("...", 0755);
    EXPECT_FALSE(install(climbing));
    expectFailure("Error", "Invalid path in package.");
}

TEST_F(PackageInstallTest, NeverFollowsLinksThatLeaveTheRoot)
{
    const std::string target = root.path() + "/root";
    const std::string outside = root.path() + "/outside";
    // Created in advance because the link has to stand in the root before the package arrives.
    fs::create_directories(target);
    fs::create_directories(outside);
    std::ofstream(outside + "/victim") << "keep";
    ::chmod((outside + "/victim").c_str(), 0600);
    fs::create_directory_symlink(outside, target + "/Linked");

    struct Case
    {
        const char* what;
        int32_t type;
        std::string path;
    };
    // The third row is a folder node on the link itself: the folder exists already, so only the
    // change of mode could reach outside.
    const Case cases[] = {
        {"file below a linked folder", nodeFile, "Linked/new"},
        {"folder below a linked folder", nodeDirectory, "Linked/dir"},
        {"mode of a linked folder", nodeDirectory, "Linked"},
        {"script below a linked folder", nodePostInstallScript, "Linked/run.sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQPackageWriter writer;
        // Mode 0777 differs from the victim's 0600, so a mode that went through the link would be
        // visible.
        if (c.type == nodeDirectory)
            writer.addDirectory(c.path, 0777);
        else if (c.type == nodeFile)
            writer.addFile(c.path, std::string("overwritten"), 0777);
        else
            writer.addPostInstallScript(c.path, "echo ran > '" + outside + "/ran'\n");
        EXPECT_FALSE(install(writer, target));
        expectFailure("Error", "Invalid path in package.");
        EXPECT_FALSE(fs::exists(outside + "/new"));
        EXPECT_FALSE(fs::exists(outside + "/dir"));
        EXPECT_FALSE(fs::exists(outside + "/ran"));
        EXPECT_EQ("keep", readText(outside + "/victim"));
        EXPECT_EQ(0600, modeOf(outside + "/victim"));
    }

    // A link that stays inside the root is followed.
    fs::create_directories(target + "/Real");
    // The link text "Real" is relative and is resolved from the folder that contains the link.
    fs::create_directory_symlink("Real", target + "/Alias");
    KQPackageWriter inside;
    inside.addFile("Alias/inner", std::string("ok"), 0644);
    EXPECT_TRUE(install(inside, target)) << KQWIDataHelper::lastErrorStr1 << KQWIDataHelper::lastErrorStr2;
    // Read through the real folder, which shows that the file went where the alias points.
    EXPECT_EQ("ok", readText(target + "/Real/inner"));
}

TEST_F(PackageInstallTest, FileNodesReplaceWhatStandsAtTheirPathWithoutOpeningIt)
{
    const std::string target = root.path() + "/shared";
    const std::string log = root.path() + "/ran.log";
    fs::create_directories(target);
    ::chmod(target.c_str(), 01777);
    const std::string victim = root.path() + "/victim";
    std::ofstream(victim) << "keep";
    // Another user's script, a FIFO and a link, each where the package puts a file or a script.
    const std::string planted = target + "/planted.sh";
    std::ofstream(planted) << "echo planted >> '" << log << "'\n";
    // Only root may give a file to another owner. For other users the test runs on with a script
    // of their own.
    if (geteuid() == 0) {
        ASSERT_EQ(0, ::chown(planted.c_str(), 65534, 65534));
    }
    // A second name for the same file. Writing into the existing script would change this copy
    // too, while removing the script and creating a new file leaves it alone.
    ASSERT_EQ(0, ::link(planted.c_str(), (root.path() + "/planted-copy").c_str()));
    ASSERT_EQ(0, ::mkfifo((target + "/fifo.sh").c_str(), 0666));
    // Open for reading, so that a writer would not block but leave its bytes here.
    const int fifoReader = ::open((target + "/fifo.sh").c_str(), O_RDONLY | O_NONBLOCK);
    // The open reader matters for the check after the install, so the test cannot go on without
    // it.
    ASSERT_GE(fifoReader, 0);
    fs::create_symlink(victim, target + "/link.sh");
    fs::create_symlink(victim, target + "/file");

    KQPackageWriter writer;
    // The package's texts begin with "package" and the planted script's does not, so the log tells
    // which of the two ran.
    writer.addPreInstallScript("planted.sh", "echo package planted >> '" + log + "'\n");
    writer.addPreInstallScript("fifo.sh", "echo package fifo >> '" + log + "'\n");
    writer.addPostInstallScript("link.sh", "echo package link >> '" + log + "'\n");
    writer.addFile("file", std::string("fresh"), 0640);
    ASSERT_TRUE(install(writer, target)) << KQWIDataHelper::lastErrorStr1 << KQWIDataHelper::lastErrorStr2;

    // Both pre-install scripts run in node order, followed by the post-install script. A line
    // "planted" would mean that the old file was executed.
    EXPECT_EQ((std::vector<std::string>{"package planted", "package fifo", "package link"}), lines(log));
    char byte = 0;
    // 0 is end of file and -1 an error; a result of 1 would mean that package bytes were written
    // into the FIFO.
    EXPECT_LE(::read(fifoReader, &byte, 1), 0);
    ::close(fifoReader);
    // The copy still has the old text, so the planted file was replaced and not overwritten.
    EXPECT_EQ("echo planted >> '" + log + "'\n", readText(root.path() + "/planted-copy"));
    EXPECT_EQ("keep", readText(victim));
    EXPECT_FALSE(fs::is_symlink(target + "/file"));
    EXPECT_EQ("fresh", readText(target + "/file"));
    EXPECT_EQ(0640, modeOf(target + "/file"));
    // A remaining link would show up here as well, because its target is not followed.
    for (const char* script : {"/planted.sh", "/fifo.sh", "/link.sh"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(target + script))) << script;

    // What cannot be removed fails the node and stays as it was.
    fs::create_directories(target + "/folder/inside");
    KQPackageWriter blocked;
    blocked.addFile("folder", std::string("x"), 0600);
    EXPECT_FALSE(install(blocked, target));
    expectFailure("Couldn't set file attributes", target + "/folder");
    EXPECT_TRUE(fs::is_directory(target + "/folder/inside"));
}

TEST_F(PackageInstallTest, DirectoryNodesChangeTheModeOfADirectoryOnly)
{
    const std::string target = root.path() + "/shared";
    fs::create_directories(target);
    ::chmod(target.c_str(), 01777);
    const std::string victim = root.path() + "/victim";
    std::ofstream(victim) << "keep";
    ::chmod(victim.c_str(), 0600);
    // Where the package puts a folder: a hard link to a file elsewhere, a FIFO.
    ASSERT_EQ(0, ::link(victim.c_str(), (target + "/Linked.component").c_str()));
    ASSERT_EQ(0, ::mkfifo((target + "/Fifo.component").c_str(), 0600));

    // Neither entry is a folder, but the name is taken, so creating the folder cannot succeed and
    // setting the mode must not happen either.
    for (const char* folder : {"Linked.component", "Fifo.component"}) {
        SCOPED_TRACE(folder);
        KQPackageWriter writer;
        writer.addDirectory(folder, 0777);
        EXPECT_FALSE(install(writer, target));
        expectFailure("Couldn't set file attributes", target + "/" + folder);
        EXPECT_EQ(0600, modeOf(target + "/" + folder));
    }
    // Both names of a hard link share one mode, so a change made through the package's path would
    // appear on the victim.
    EXPECT_EQ(0600, modeOf(victim));
    EXPECT_EQ("keep", readText(victim));

    // A folder that is there already gets the node's mode.
    fs::create_directories(target + "/Kept.component");
    KQPackageWriter kept;
    kept.addDirectory("Kept.component", 0750);
    ASSERT_TRUE(install(kept, target)) << KQWIDataHelper::lastErrorStr1 << KQWIDataHelper::lastErrorStr2;
    // An existing folder is no error, and the mode it had before does not survive the install.
    EXPECT_EQ(0750, modeOf(target + "/Kept.component"));
}

TEST_F(PackageInstallTest, AScriptThatReplacesItsOwnFileKeepsTheReplacement)
{
    const std::string target = root.path() + "/t";
    KQPackageWriter writer;
    // "$0" is the path of the script file, so after this the same name belongs to a different
    // file.
    writer.addPostInstallScript("post.sh", "rm \"$0\"; echo left > \"$0\"\n");
    ASSERT_TRUE(install(writer, target)) << KQWIDataHelper::lastErrorStr1 << KQWIDataHelper::lastErrorStr2;
    // The installer cleans up its own script only. Deleting by name without a check would take the
    // replacement as well.
    EXPECT_EQ("left\n", readText(target + "/post.sh"));
}

TEST_F(PackageInstallTest, TruncatedImagesFailWithoutReadingPastTheirEnd)
{
    KQPackageWriter writer;
    writer.addDirectory("Foo", 0755);
    writer.addFile("Foo/bar", std::string(5000, 'b'), 0644);
    const Bytes image = build(writer);
    const std::string target = root.path() + "/t";
    // From a cut inside the header to a single missing byte at the end; each gives the same title
    // and detail.
    for (size_t cut : {size_t(10), size_t(60), size_t(80), image.size() / 2, image.size() - 1}) {
        SCOPED_TRACE(cut);
        // A copy of exactly `cut` bytes, so that the sanitizer sees any read past it.
        std::vector<uint8_t> part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(KQWIDataHelper::installPackage(part.data(), part.size(), target));
        expectFailure("Unpack error (node)", "This is not a valid ovpackage file.");
        // No part of the file may be left behind, not even when only the last byte of the image is
        // missing.
        EXPECT_FALSE(fs::exists(target + "/Foo/bar"));
    }
    // A null pointer is refused although the size claims 100 bytes.
    EXPECT_FALSE(KQWIDataHelper::installPackage(nullptr, 100, target));
}

TEST_F(PackageInstallTest, RoundTripOfEveryLayout)
{
    // Mixes zero bytes with values from 0 to 204, so the content has embedded zeros and bytes
    // above 127. Byte 1, for example, is 17: 7919 % 251 is 138, which is not below 60, and 1 * 17
    // follows.
    std::string program(200000, '\0');
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<char>((i * 7919) % 251 < 60 ? 0 : (i % 13) * 17);
    for (uint32_t version : {1u, 2u, 3u}) {
        SCOPED_TRACE(version);
        KQPackageWriter writer;
        writer.version = version;
        writer.location = locationVST3;
        writer.addDirectory("Foo.vst3", 0755);
        writer.addDirectory("Foo.vst3/Contents", 0755);
        writer.addFile("Foo.vst3/Contents/binary", program, 0755);
        writer.addFile("Foo.vst3/Contents/empty-line", std::string("\n"), 0600);
        const Bytes image = build(writer);
        // The very same bytes are first verified and then installed, so both readers have to agree
        // on each layout version.
        ASSERT_TRUE(KQWIDataHelper::verifyPackage(image.data(), image.size()));
        const std::string target = root.path() + "/v" + std::to_string(version);
        ASSERT_TRUE(KQWIDataHelper::installPackage(image.data(), image.size(), target));
        EXPECT_EQ(program, readText(target + "/Foo.vst3/Contents/binary"));
        EXPECT_EQ(0755, modeOf(target + "/Foo.vst3/Contents/binary"));
        EXPECT_EQ(0600, modeOf(target + "/Foo.vst3/Contents/empty-line"));
    }
}

TEST_F(PackageInstallTest, DirectoryAndCommandHelpers)
{
    const std::string deep = root.path() + "/a/b/c";
    EXPECT_TRUE(KQWIDataHelper::mkdirRecursive(deep, 0750));
    EXPECT_EQ(0750, modeOf(deep));
    // An existing folder counts as success. Whether its mode changes is not checked here.
    EXPECT_TRUE(KQWIDataHelper::mkdirRecursive(deep, 0700));

    // Folders past position 1024 are made only when their parents exist.
    std::string far = root.path();
    // Five names of 250 characters plus a slash add 1255 characters, which passes the limit while
    // each single name stays within the usual 255.
    for (char c : std::string("vwxyz"))
        far += "/" + std::string(250, c);
    ASSERT_GT(far.size(), 1024u);
    EXPECT_FALSE(KQWIDataHelper::mkdirRecursive(far + "/last", 0755));
    EXPECT_TRUE(KQWIDataHelper::mkdirRecursive(far, 0755));
    // The same request that failed above now succeeds, because its parent exists.
    EXPECT_TRUE(KQWIDataHelper::mkdirRecursive(far + "/last", 0755));

    const std::string made = root.path() + "/made";
    // The command ends with status 3 and the result is still 0, so callers cannot learn from it
    // whether the command succeeded.
    EXPECT_EQ(0, KQWIDataHelper::kqsystem("touch '" + made + "'; exit 3"));
    EXPECT_TRUE(fs::exists(made));
}
