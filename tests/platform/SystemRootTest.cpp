/*
 * Tests which folders are accepted as the system root, and that replacing a file swaps in a whole
 * new one without touching whatever already lies at the temporary name beside it. The first test
 * builds folders with chosen owners and modes, then points OV_SYSTEM_ROOT at them in turn. The
 * second plants an obstacle, replaces the file and inspects the result, on the same path in each
 * round.
 */
#include "platform/foundation/SystemRoot.h"

#include "platform/foundation/FileReplacement.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/FileText.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(SystemRootTest, OnlyARootThatOnlyRootCanChangeIsTrusted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    TempRoot sandbox;
    // Sets the mode with chmod after creating the folder, since the umask would strip bits from
    // the mode used at creation; 0777 could otherwise end up as 0755. The group id of -1 leaves
    // the group as it is.
    const auto folder = [&sandbox](const std::string& path, mode_t mode, uid_t owner) {
        fs::create_directories(sandbox.at(path));
        EXPECT_EQ(0, chown(sandbox.at(path).c_str(), owner, static_cast<gid_t>(-1)));
        EXPECT_EQ(0, chmod(sandbox.at(path).c_str(), mode));
    };
    folder("/roots", 0755, 0);
    // 4242 only has to be a uid other than root's.
    folder("/others", 0755, 4242);
    folder("/open", 0777, 0);
    folder("/sticky", 01777, 0);
    folder("/sticky/roots", 0755, 0);
    // Root owns this folder with mode 0755, but the owner of its parent could rename it and put
    // another in its place, so the parents count as well.
    folder("/others/roots", 0755, 0);
    fs::create_directory_symlink(sandbox.at("/roots"), sandbox.at("/link"));
    struct Case
    {
        const char* what;
        std::string root;
        bool trusted;
    };
    // The sticky bit makes the difference between two cases: a root-owned folder inside /sticky is
    // accepted, because others can't rename it there, while /sticky itself is refused, because
    // anyone may create entries in it.
    const Case cases[] = {
        {"none", "", true},
        {"root's own", sandbox.at("/roots"), true},
        {"with a final slash", sandbox.at("/roots/"), true},
        {"in a sticky folder", sandbox.at("/sticky/roots"), true},
        {"another user's", sandbox.at("/others"), false},
        {"inside another user's", sandbox.at("/others/roots"), false},
        {"open to others", sandbox.at("/open"), false},
        {"sticky itself", sandbox.at("/sticky"), false},
        {"a link", sandbox.at("/link"), false},
        {"missing", sandbox.at("/missing"), false},
        {"with ..", sandbox.at("/roots/../roots"), false},
        {"relative", "roots", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one round of the loop, so each case sees its own value of the variable.
        const EnvironmentGuard root("OV_SYSTEM_ROOT", c.root);
        EXPECT_EQ(c.trusted, systemRootIsTrusted());
    }
}

TEST(FileReplacementTest, ReplacesWholeAndNeverWritesThroughWhatLiesBeside)
{
    TempRoot root;
    const std::string path = root.at("/file");
    const std::string victim = root.at("/victim");
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // case links to the file.
    std::ofstream(victim) << "victim";
    struct Case
    {
        const char* what;
        void (*plant)(const std::string& beside, const std::string& victim);
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}},
        {"link", [](const std::string& beside, const std::string& target) { fs::create_symlink(target, beside); }},
        {"hard link",
         [](const std::string& beside, const std::string& target) { fs::create_hard_link(target, beside); }},
        {"FIFO", [](const std::string& beside, const std::string&) { mkfifo(beside.c_str(), 0666); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The obstacle sits at path + ".new", the name beside the target. Opening it as found
        // would write into the victim through either link, or block on the FIFO.
        c.plant(path + ".new", victim);
        ASSERT_TRUE(replaceFileContents(path, std::string("new ") + c.what, 0640));
        EXPECT_EQ(std::string("new ") + c.what, readText(path));
        struct stat info
        {};
        // lstat doesn't follow links, so a symbolic link left at the path would fail the check for
        // a regular file.
        ASSERT_EQ(0, lstat(path.c_str(), &info));
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(0640u, info.st_mode & 07777);
        // A file still sharing its inode with the victim would count two links.
        EXPECT_EQ(1u, info.st_nlink);
        // symlink_status looks at the name itself, so even a dangling link would be noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".new")));
        EXPECT_EQ("victim", readText(victim));
    }
    // A folder that can't be written leaves the old file as it was.
    EXPECT_FALSE(replaceFileContents(root.at("/missing/file"), "x", 0644));
}
