/*
 * Checks the file operations of the helper at the places where a path could lead it astray: odd
 * spellings, symbolic links and folders that other users can change. The first test compares path
 * texts only and touches no files. The others build small trees in a temporary root, with owners
 * and modes set on purpose, and therefore run as root only. Links are the recurring theme: an
 * operation may act on the link itself but not on what it points to.
 */
#include "helper/HelperFileOperations.h"

#include "platform/foundation/GuardedFolder.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(HelperFileOperationsTest, PathPredicates)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool plain;
        bool inside;
    };
    // Doubled and trailing slashes are accepted, while a relative or empty path, or a "." or ".."
    // part, is not plain and so not inside either. A folder is not inside itself. "/home/user2/x"
    // begins with the text "/home/u" but lies elsewhere, so a bare prefix comparison would fail
    // here.
    const Case cases[] = {
        {"/home/u/Library/x", "/home/u", true, true}, {"/home/u//Library/x/", "/home/u/", true, true},
        {"/home/u", "/home/u", true, false},          {"/home/user2/x", "/home/u", true, false},
        {"/home/u/../etc", "/home/u", false, false},  {"/home/u/./x", "/home/u", false, false},
        {"home/u/x", "/home/u", false, false},        {"", "/home/u", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.plain, HelperFileOperations::isPlainAbsolutePath(c.path));
        EXPECT_EQ(c.inside, HelperFileOperations::isInside(c.path, c.folder));
    }
    for (const char* name : {"", ".", "..", "a/b"})
        EXPECT_FALSE(HelperFileOperations::isPlainName(name)) << name;
    EXPECT_TRUE(HelperFileOperations::isPlainName("ov-kitloom_old.app"));
}

// Uses lstat, so for a link it gives the owner of the link and not of its target. A failed lstat
// is reported as a test failure and yields 0 from the cleared struct.
static uid_t ownerOf(const std::string& path)
{
    struct stat info
    {};
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
    return info.st_uid;
}

TEST(HelperFileOperationsTest, TreeOperationsFollowNoLinks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    TempRoot root;
    const std::string tree = root.at("/tree");
    const std::string outside = root.at("/outside");
    fs::create_directories(tree + "/sub");
    fs::create_directories(outside);
    std::ofstream(tree + "/sub/file") << "x";
    std::ofstream(outside + "/secret") << "x";
    fs::create_directory_symlink(outside, tree + "/link");

    // The link in the tree changes owner like any other entry, but the folder behind it and the
    // file in there still belong to root, who created them.
    HelperFileOperations::giveTreeToUser(tree, 4321);
    EXPECT_EQ(4321u, ownerOf(tree));
    EXPECT_EQ(4321u, ownerOf(tree + "/sub/file"));
    EXPECT_EQ(4321u, ownerOf(tree + "/link"));
    EXPECT_EQ(0u, ownerOf(outside + "/secret"));
    EXPECT_EQ(0u, ownerOf(outside));

    // A link on the way is not followed either.
    fs::create_directory_symlink(outside, root.at("/via"));
    // Here the last part of the path is a real file and only the folder before it is a link, so
    // checking the last part alone would not be enough.
    HelperFileOperations::giveTreeToUser(root.at("/via/secret"), 4321);
    EXPECT_EQ(0u, ownerOf(outside + "/secret"));

    HelperFileOperations::removeTree(tree);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside + "/secret"));
}

TEST(HelperFileOperationsTest, GuardedFoldersAreThoseOnlyRootAndTheUserCanChange)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    TempRoot root;
    const uid_t user = 4242;
    const uid_t other = 4343;
    // The mode is set with chmod because the umask would trim the one given at creation. A group
    // of -1 leaves the group as it is.
    const auto folder = [&root](const std::string& path, mode_t mode, uid_t owner) {
        fs::create_directories(root.at(path));
        EXPECT_EQ(0, chown(root.at(path).c_str(), owner, static_cast<gid_t>(-1)));
        EXPECT_EQ(0, chmod(root.at(path).c_str(), mode));
    };
    folder("/roots", 0755, 0);
    folder("/users", 0755, user);
    folder("/others", 0755, other);
    folder("/group", 0775, 0);
    // The sticky bit keeps users from renaming or deleting entries of others. So "/shared/users"
    // counts as guarded although "/shared" itself does not, while "/open/users", with the same
    // owner and mode below a folder without that bit, fails.
    folder("/shared", 01777, 0);
    folder("/shared/users", 0755, user);
    folder("/others/users", 0755, user);
    folder("/open", 0777, 0);
    folder("/open/users", 0755, user);
    fs::create_directory_symlink(root.at("/roots"), root.at("/link"));
    struct Case
    {
        const char* path;
        bool guarded;
    };
    const Case cases[] = {
        {"/roots", true},   {"/users", true},        {"/others", false},       {"/group", false},
        {"/shared", false}, {"/shared/users", true}, {"/others/users", false}, {"/open/users", false},
        {"/link", false},   {"/missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.guarded, isGuardedFolder(root.at(c.path), user));
    }
    uid_t owner = 0;
    EXPECT_TRUE(HelperFileOperations::ownerOf(root.at("/others"), owner));
    EXPECT_EQ(other, owner);
    // The variable still holds 4343 from the call before, so the 0 checked below must have been
    // written by this one.
    EXPECT_TRUE(HelperFileOperations::ownerOf(root.at("/link"), owner));
    EXPECT_EQ(0u, owner);
    EXPECT_FALSE(HelperFileOperations::ownerOf(root.at("/missing"), owner));
    EXPECT_FALSE(HelperFileOperations::ownerOf(root.at("/link/x"), owner));
}
