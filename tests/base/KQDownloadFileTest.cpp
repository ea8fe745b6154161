/*
 * Checks that a download takes its final name only when it is complete, and only inside a folder
 * private to the user. The store helper runs open, write and keep in one go; tests that look in
 * between drive KQDownloadFile themselves. The folder in use is state of the process: it starts as
 * the usual name, may change to a fresh folder during a store, and returns to the usual name after
 * deleteTempFiles.
 */
#include "base/KQDownloadFile.h"

#include "base/KQWIDataHelper.h"
#include "tests/support/FileSystemTraps.h"
#include "tests/support/FileText.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The steps run in order and stop at the first failure, so path is set only when keep is reached.
// An unkept file is dropped when the local object goes out of scope.
bool store(const std::string& name, const std::string& text, std::string& path)
{
    KQDownloadFile file;
    return file.open(name) && file.write(reinterpret_cast<const uint8_t*>(text.data()), text.size()) && file.keep(path);
}

// Uses lstat, so a link is reported as itself, not as its target. On failure the zeroed struct is
// returned, which passes for neither a folder nor a private mode.
struct stat statOf(const std::string& path)
{
    struct stat info
    {};
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
    return info;
}

} // namespace

TEST(KQDownloadFileTest, StoresFilesOnlyTheUserCanReach)
{
    TempRoot root;
    const std::string folder = KQWIDataHelper::getDownloadFolder();
    std::string path;
    ASSERT_TRUE(store("(0).ovpackage", "first package", path));
    EXPECT_EQ(folder + "/(0).ovpackage", path);
    EXPECT_EQ("first package", readText(path));
    const struct stat folderInfo = statOf(folder);
    EXPECT_TRUE(S_ISDIR(folderInfo.st_mode));
    // The mask 07777 also covers the set-id and sticky bits, so none of them may be set either.
    EXPECT_EQ(0700u, folderInfo.st_mode & 07777);
    EXPECT_EQ(geteuid(), folderInfo.st_uid);
    EXPECT_EQ(0600u, statOf(path).st_mode & 07777);

    // A later run's shorter file replaces the earlier one whole.
    ASSERT_TRUE(store("(0).ovpackage", "second", path));
    EXPECT_EQ("second", readText(path));
}

TEST(KQDownloadFileTest, WhatStandsUnderTheNameIsReplacedNeverWrittenThrough)
{
    TempRoot root;
    const std::string folder = KQWIDataHelper::getDownloadFolder();
    const std::string outside = root.path() + "/outside";
    struct Case
    {
        const char* what;
        void (*plant)(const std::string& target, const std::string& link);
    };
    const Case cases[] = {
        {"symbolic link", [](const std::string& target, const std::string& link) { fs::create_symlink(target, link); }},
        {"hard link", [](const std::string& target, const std::string& link) { fs::create_hard_link(target, link); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path;
        // The first store creates the download folder, so that there is a place to plant the link.
        ASSERT_TRUE(store("(1).ovpackage", "made first", path));
        std::ofstream(outside) << "not to be touched";
        fs::remove(path);
        c.plant(outside, path);
        ASSERT_TRUE(store("(1).ovpackage", "package", path));
        EXPECT_EQ("not to be touched", readText(outside));
        EXPECT_EQ("package", readText(path));
        EXPECT_FALSE(fs::is_symlink(path));
        // A count of 1 shows that the name now belongs to a new file; written through the hard
        // link, it would still be 2.
        EXPECT_EQ(1u, statOf(path).st_nlink);
    }
}

TEST(KQDownloadFileTest, AFolderThatIsNotPrivateIsPassedByAndKept)
{
    struct Case
    {
        const char* what;
        // Puts something other than a private folder where the download folder belongs; false
        // when this process cannot.
        bool (*plant)(const std::string& folder, const std::string& elsewhere);
    };
    const Case cases[] = {
        {"link to a folder of the user's", plantLinkedFolder},
        {"another user's folder", plantForeignFolder},
        {"folder open to others",
         [](const std::string& folder, const std::string&) {
             fs::create_directories(folder);
             // Set explicitly, because the umask would narrow the mode that create_directories
             // gives.
             fs::permissions(folder, fs::perms::all);
             return true;
         }},
        {"file",
         [](const std::string& folder, const std::string&) {
             std::ofstream(folder) << "x";
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        const std::string usual = KQWIDataHelper::getDownloadFolder();
        const std::string elsewhere = root.path() + "/elsewhere";
        fs::create_directories(root.at("/tmp"));
        // Giving a folder to another user takes root, so without root a case that cannot be
        // planted is skipped; under root it counts as a failure.
        if (!c.plant(usual, elsewhere)) {
            if (geteuid() == 0)
                ADD_FAILURE() << "cannot plant the case";
            continue;
        }
        // Nothing is written through the name: the download goes into a fresh private folder
        // beside it, which serves the rest of the run.
        std::string path;
        ASSERT_TRUE(store("(0).ovpackage", "package", path));
        // Asked again after the store, because the store is what switches the folder; before it
        // the answer was still the usual name.
        const std::string fresh = KQWIDataHelper::getDownloadFolder();
        EXPECT_EQ(fresh + "/(0).ovpackage", path);
        EXPECT_EQ(0u, fresh.rfind(usual + "-", 0)) << fresh;
        const struct stat freshInfo = statOf(fresh);
        EXPECT_TRUE(S_ISDIR(freshInfo.st_mode));
        EXPECT_EQ(0700u, freshInfo.st_mode & 07777);
        EXPECT_EQ(geteuid(), freshInfo.st_uid);
        EXPECT_EQ("package", readText(path));
        std::error_code ignored;
        EXPECT_FALSE(fs::exists(usual + "/(0).ovpackage", ignored));
        EXPECT_FALSE(fs::exists(elsewhere + "/(0).ovpackage", ignored));
        ASSERT_TRUE(store("(1).ovpackage", "second", path));
        EXPECT_EQ(fresh + "/(1).ovpackage", path);

        // Closing removes the fresh folder; what stood under the usual name stays as it was.
        if (fs::is_directory(elsewhere))
            std::ofstream(elsewhere + "/file") << "x";
        // The file placed in the other folder shows whether the cleanup follows a link: it must
        // still be there afterwards.
        KQWIDataHelper::deleteTempFiles();
        EXPECT_FALSE(fs::exists(fresh, ignored));
        EXPECT_TRUE(fs::exists(fs::symlink_status(usual)));
        EXPECT_EQ(usual, KQWIDataHelper::getDownloadFolder());
        if (fs::is_directory(elsewhere)) {
            EXPECT_TRUE(fs::exists(elsewhere + "/file"));
        }
    }
}

TEST(KQDownloadFileTest, AShortWriteLeavesNoFile)
{
    TempRoot root;
    std::string path;
    ASSERT_TRUE(store("(0).ovpackage", "earlier", path));

    std::string stored = "unchanged";
    bool written = true;
    {
        const FileSizeLimit limit(4096);
        // 10,000 bytes run into the limit of 4096, so the write cannot complete. The block ends
        // the limit before the checks read files and report.
        written = store("(0).ovpackage", std::string(10000, 'p'), stored);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ("unchanged", stored);
    // Nothing half-written stays: the earlier run's file keeps its whole contents.
    EXPECT_EQ("earlier", readText(path));
    // A single entry means that no temporary file was left beside the earlier one.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(KQWIDataHelper::getDownloadFolder()), fs::directory_iterator()));
}

TEST(KQDownloadFileTest, RefusesNamesOutsideTheFolder)
{
    TempRoot root;
    // The first three names stand for the folder itself or its parent, the others lead through a
    // slash.
    const std::vector<std::string> names = {"", ".", "..", "../escape", "sub/file"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string path;
        EXPECT_FALSE(store(name, "package", path));
    }
    EXPECT_FALSE(fs::exists(root.at("/tmp/escape")));
}

TEST(KQDownloadFileTest, TheNameAppearsOnlyWhenTheFileIsKept)
{
    TempRoot root;
    const std::string folder = KQWIDataHelper::getDownloadFolder();
    std::string path;
    ASSERT_TRUE(store("(2).ovpackage", "earlier run", path));
    {
        KQDownloadFile file;
        ASSERT_TRUE(file.open("(2).ovpackage"));
        ASSERT_TRUE(file.write(reinterpret_cast<const uint8_t*>("half"), 4));
        // The new bytes are already written, yet the name must still show the old file until keep.
        EXPECT_EQ("earlier run", readText(path));
        file.discard();
    }
    EXPECT_EQ("earlier run", readText(path));
    {
        // Dropped unkept: nothing of it stays.
        KQDownloadFile file;
        ASSERT_TRUE(file.open("(3).ovpackage"));
        ASSERT_TRUE(file.write(reinterpret_cast<const uint8_t*>("part"), 4));
    }
    // Comparing the whole listing also catches leftovers under other names, from the discarded
    // file as well as the dropped one.
    EXPECT_EQ(std::vector<std::string>{"(2).ovpackage"}, [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }());
}
