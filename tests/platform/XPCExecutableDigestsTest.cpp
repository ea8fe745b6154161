/*
 * Checks that a digest is taken through an open descriptor for regular files within a size bound,
 * and that it follows the file's content. Refusal shows as an empty string, so the table only asks
 * whether a digest came back; known digests are compared separately. Both tests keep one
 * XPCExecutableDigests across several calls, so an answer given earlier could affect a later one.
 */
#include "platform/xpc/XPCExecutableDigests.h"

#include "platform/xpc/XPCCodeRequirement.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// SHA-256 of "abc" (FIPS 180-2).
static const char* const digestOfABC = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

static std::string digestOfPath(XPCExecutableDigests& digests, const std::string& path)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would block here for good, before
    // digestOf could refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Not empty, so a failed open cannot pass for a refusal in the cases that expect no digest.
    if (fd < 0)
        return "unopened";
    std::string digest = digests.digestOf(fd);
    close(fd);
    return digest;
}

TEST(XPCExecutableDigestsTest, ReadsOnlyRegularFilesUpToTheBound)
{
    TempRoot root;
    std::ofstream(root.at("/abc")) << "abc";
    // Sparse: as large as the caller likes without costing it any disk.
    std::ofstream(root.at("/huge")) << "abc";
    // One byte past the bound is the smallest size that must be refused.
    fs::resize_file(root.at("/huge"), XPCExecutableDigests::kMaxExecutableSize + 1);
    fs::create_directories(root.at("/folder"));
    ASSERT_EQ(0, mkfifo(root.at("/fifo").c_str(), 0600));
    struct Case
    {
        const char* what;
        std::string path;
        bool hasDigest;
    };
    const Case cases[] = {
        {"small file", root.at("/abc"), true},
        {"past the bound", root.at("/huge"), false},
        {"folder", root.at("/folder"), false},
        {"FIFO", root.at("/fifo"), false},
    };
    XPCExecutableDigests digests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.hasDigest, !digestOfPath(digests, c.path).empty());
    }
    EXPECT_EQ(digestOfABC, digestOfPath(digests, root.at("/abc")));
    EXPECT_EQ(digestOfABC, XPCCodeRequirement::digestOfData("abc", 3));
    // This call takes a path and opens it itself, so it too must not wait for a writer.
    EXPECT_EQ("", XPCCodeRequirement::digestOfFile(root.at("/fifo")));
}

TEST(XPCExecutableDigestsTest, AChangedFileIsReadAgain)
{
    TempRoot root;
    const std::string path = root.at("/client");
    XPCExecutableDigests digests;
    std::ofstream(path) << "abc";
    EXPECT_EQ(digestOfABC, digestOfPath(digests, path));
    // Same size, other bytes: a new change time, so the digest is computed afresh.
    std::ofstream(path) << "abd";
    EXPECT_EQ(XPCCodeRequirement::digestOfData("abd", 3), digestOfPath(digests, path));
    // Asked again with the file unchanged, the answer must stay that of the new bytes.
    EXPECT_EQ(XPCCodeRequirement::digestOfData("abd", 3), digestOfPath(digests, path));
}
