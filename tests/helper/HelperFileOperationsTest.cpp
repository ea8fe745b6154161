/*
 * Checks the path rules and the tree operations of the helper's file handling. The path tests work
 * on text alone and touch no file. The tree test builds a folder with a symbolic link to a second
 * folder, then changes owners and deletes, and looks at the second folder after each step to see
 * that nothing reached through the link was altered.
 */
#include "helper/HelperFileOperations.h"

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
    // Doubled and trailing slashes are tolerated, while "." and ".." components are not. Inside
    // means strictly below, so /home/u is not inside itself. Whole components count: /home/user2/x
    // begins with the text /home/u but lies in another folder.
    const Case cases[] = {
        {"/home/u/Library/x", "/home/u", true, true},
        {"/home/u//Library/x/", "/home/u/", true, true},
        {"/home/u", "/home/u", true, false},
        {"/home/user2/x", "/home/u", true, false},
        {"/home/u/../etc", "/home/u", false, false},
        {"/home/u/./x", "/home/u", false, false},
        {"home/u/x", "/home/u", false, false},
        {"", "/home/u", false, false},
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

// Uses lstat, so for a symbolic link it reports the owner of the link and not of its target.
static uid_t ownerOf(const std::string& path)
{
    struct stat info{};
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

    HelperFileOperations::giveTreeToUser(tree, 4321);
    EXPECT_EQ(4321u, ownerOf(tree));
    EXPECT_EQ(4321u, ownerOf(tree + "/sub/file"));
    // The link itself changes owner, while the folder it points to and the file in there stay with
    // root.
    EXPECT_EQ(4321u, ownerOf(tree + "/link"));
    EXPECT_EQ(0u, ownerOf(outside + "/secret"));
    EXPECT_EQ(0u, ownerOf(outside));

    // A link on the way is not followed either.
    fs::create_directory_symlink(outside, root.at("/via"));
    // Here the last component is an ordinary file and the link sits in the middle of the path, so
    // refusing to follow only a final link would not be enough.
    HelperFileOperations::giveTreeToUser(root.at("/via/secret"), 4321);
    EXPECT_EQ(0u, ownerOf(outside + "/secret"));

    HelperFileOperations::removeTree(tree);
    EXPECT_FALSE(fs::exists(tree));
    // Removing the tree deletes the link as an entry and leaves the contents of its target in
    // place.
    EXPECT_TRUE(fs::exists(outside + "/secret"));
}
