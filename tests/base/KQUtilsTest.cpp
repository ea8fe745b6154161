#include "base/KQUtils.h"

#include "tests/support/FileText.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on. Existing content is replaced.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

TEST(KQUtilsTest, IntegerCodecsRoundTripBigEndian)
{
    char buf[8];
    for (int value : {0, 1, -1, 0x12345678, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(value);
        // Each codec returns the position behind the bytes it handled, so calls can be chained
        // through a buffer.
        EXPECT_EQ(buf + 4, kq_int32tobuf(buf, value));
        int back = 0;
        EXPECT_EQ(buf + 4, kq_buftoint32(buf, &back));
        EXPECT_EQ(value, back);
        EXPECT_EQ(buf + 4, kq_int32tobuf_le(buf, value));
        EXPECT_EQ(buf + 4, kq_buftoint32_le(buf, &back));
        EXPECT_EQ(value, back);
    }

    // A round trip would also pass if both directions used the same wrong order, so the bytes
    // themselves are compared too.
    kq_int32tobuf(buf, 0x01020304);
    EXPECT_EQ(0, std::memcmp(buf, "\x01\x02\x03\x04", 4));
    kq_int32tobuf_le(buf, 0x01020304);
    EXPECT_EQ(0, std::memcmp(buf, "\x04\x03\x02\x01", 4));
    // The value needs more than 16 bits, and only the low 16, 0xABCD, are stored.
    EXPECT_EQ(buf + 2, kq_int16tobuf(buf, 0x7ABCD));
    EXPECT_EQ(0, std::memcmp(buf, "\xAB\xCD", 2));

    int magic = 0;
    kq_buftoint32("kqpk", &magic);
    EXPECT_EQ(0x6B71706B, magic);

    uint64_t big = 0;
    EXPECT_EQ(buf + 8, kq_uint64tobuf(buf, 0x0102030405060708ull));
    EXPECT_EQ(0, std::memcmp(buf, "\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    EXPECT_EQ(buf + 8, kq_buftouint64(buf, &big));
    EXPECT_EQ(0x0102030405060708ull, big);

    float f = 0;
    EXPECT_EQ(buf + 4, kq_float32tobuf(buf, 1.0f));
    // 1.0f has the IEEE 754 pattern 0x3F800000, stored high byte first.
    EXPECT_EQ(0, std::memcmp(buf, "\x3F\x80\x00\x00", 4));
    EXPECT_EQ(buf + 4, kq_buftofloat32(buf, &f));
    EXPECT_EQ(1.0f, f);
}

TEST(KQUtilsTest, StrncpyTakesFirstFittingSegment)
{
    struct Case
    {
        const char* what;
        const char* src;
        uint64_t max;
        char sep;
        const char* copied;
        uint64_t result;
    };
    const Case cases[] = {
        {"cut whole string", "abc", 2, '\0', "ab", 3},
        {"whole string fits", "abc", 3, '\0', "abc", 3},
        {"second segment fits", "alpha,be,gamma", 3, ',', "be", 2},
        {"last segment cut", "alpha,gamma", 3, ',', "gam", 5},
        {"empty source", "", 5, '\0', "", 0},
        {"empty first segment", ",abc", 2, ',', "", 0},
        {"zero max", "abc", 0, '\0', "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guard bytes behind the max + 1 bytes of the destination must stay.
        std::vector<char> dst(c.max + 1 + 4, 'X');
        EXPECT_EQ(c.result, kq_strncpy(dst.data(), c.src, c.max, c.sep));
        EXPECT_STREQ(c.copied, dst.data());
        EXPECT_EQ(std::string(4, 'X'), std::string(dst.data() + c.max + 1, 4));
    }
}

TEST(KQUtilsTest, StrncatAppendsWithinMax)
{
    char dst[8 + 1 + 2];
    std::memset(dst, 'X', sizeof(dst));
    std::strcpy(dst, "abc");
    // The maximum limits the whole string, not the part appended: 3 + 7 = 10 characters are wanted
    // and 8 are stored. The terminator goes to dst[8], so dst[9] must keep its guard value.
    EXPECT_EQ(3u + 7u, kq_strncat(dst, "defghij", 8, '\0'));
    EXPECT_STREQ("abcdefgh", dst);
    EXPECT_EQ('X', dst[9]);

    std::strcpy(dst, "ab");
    // Two characters are present and the limit is 4, so "long" does not fit in the remaining two
    // but "xy" does.
    EXPECT_EQ(2u + 2u, kq_strncat(dst, "long,xy,z", 4, ','));
    EXPECT_STREQ("abxy", dst);
}

TEST(KQUtilsTest, CopyFirstStringCutsAtSeparator)
{
    char dst[16];
    EXPECT_EQ(3, kq_copyfirststring(dst, "abc;def", 10, ';'));
    EXPECT_STREQ("abc", dst);
    // Here the result counts the characters stored, 2, unlike kq_strncpy, which would return the
    // uncut length.
    EXPECT_EQ(2, kq_copyfirststring(dst, "abc;def", 2, ';'));
    EXPECT_STREQ("ab", dst);
    EXPECT_EQ(0, kq_copyfirststring(dst, ";abc", 10, ';'));
    EXPECT_EQ(0, kq_copyfirststring(dst, "abc", 0, ';'));
}

TEST(KQUtilsTest, SnprintfAlwaysTerminates)
{
    char s[6];
    // The size includes the terminator, so five characters fit, while the result is the full
    // length of "hello-12345".
    EXPECT_EQ(11, kq_snprintf(s, sizeof(s), "%s-%d", "hello", 12345));
    EXPECT_STREQ("hello", s);
}

TEST(KQUtilsTest, UrlencodeCountsWhatDoesNotFit)
{
    struct Case
    {
        const char* what;
        const char* src;
        uint64_t size;
        const char* encoded;
        uint64_t result;
    };
    const Case cases[] = {
        {"blank", "a b", 10, "a%20b", 5},
        {"cut before encoded", "a b", 3, "a", 5},
        {"encoded just fits", "a b", 4, "a%20", 5},
        {"kept characters", "Az09-._~", 20, "Az09-._%7E", 10},
        {"high byte", "\xE4", 3, "%E4", 3},
        {"nothing fits", "abc", 0, "", 3},
        {"empty", "", 4, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> dst(c.size + 1 + 4, 'X');
        EXPECT_EQ(c.result, kq_urlencode(dst.data(), c.src, c.size));
        EXPECT_STREQ(c.encoded, dst.data());
        EXPECT_EQ(std::string(4, 'X'), std::string(dst.data() + c.size + 1, 4));
    }
}

TEST(KQUtilsTest, TicksCountMilliseconds)
{
    const uint64_t first = kq_ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t second = kq_ticks();
    EXPECT_GE(second - first, 50u);
    // The wide upper bound tolerates a busy machine but still catches a wrong unit: 50 ms counted
    // in microseconds would be 50000.
    EXPECT_LT(second - first, 1000u);
}

TEST(KQUtilsTest, FileHelpers)
{
    TempRoot root;
    const std::string dir = root.path() + "/d";
    EXPECT_FALSE(kq_mkdir((root.path() + "/missing/child").c_str(), 0755));
    ASSERT_TRUE(kq_mkdir(dir.c_str(), 0701));
    EXPECT_FALSE(kq_mkdir(dir.c_str(), 0755));
    struct stat info
    {};
    ASSERT_EQ(0, stat(dir.c_str(), &info));
    EXPECT_EQ(0701u, info.st_mode & 07777);

    EXPECT_TRUE(kq_exists(dir));
    EXPECT_FALSE(kq_isfile(dir));
    EXPECT_FALSE(kq_exists(dir + "/none"));

    const std::string file = dir + "/f";
    writeFile(file, "hello");
    EXPECT_TRUE(kq_isfile(file));
    EXPECT_EQ(5u, kq_filesize(file.c_str()));
    EXPECT_EQ(UINT64_MAX, kq_filesize((dir + "/none").c_str()));
    EXPECT_TRUE(kq_setFileAttributes(file, 0600));
    ASSERT_EQ(0, stat(file.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_FALSE(kq_setFileAttributes(dir + "/none", 0600));

    FILE* opened = kq_fopen(file.c_str(), "rb");
    ASSERT_NE(nullptr, opened);
    std::fclose(opened);
    EXPECT_EQ(0, kq_remove(file.c_str()));
    EXPECT_NE(0, kq_remove(file.c_str()));

    char cwd[4096];
    ASSERT_TRUE(kq_getdirectory(cwd, sizeof(cwd)));
    EXPECT_FALSE(kq_getdirectory(cwd, 1));
    ASSERT_TRUE(kq_setdirectory(dir.c_str()));
    char here[4096];
    ASSERT_TRUE(kq_getdirectory(here, sizeof(here)));
    EXPECT_STREQ(dir.c_str(), here);
    EXPECT_TRUE(kq_setdirectory(cwd));
    EXPECT_FALSE(kq_setdirectory((dir + "/none").c_str()));
}

namespace {
std::vector<double> reported;
void recordProgress(double fraction)
{
    reported.push_back(fraction);
}
} // namespace

TEST(KQUtilsTest, CopyFileReportsProgress)
{
    TempRoot root;
    const std::string source = root.path() + "/source";
    const std::string copy = root.path() + "/copy";
    std::string content(2500, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    writeFile(source, content);

    reported.clear();
    ASSERT_TRUE(kq_copyfile(copy.c_str(), source.c_str(), recordProgress));
    EXPECT_EQ(content, readText(copy));
    ASSERT_EQ(3u, reported.size());
    EXPECT_DOUBLE_EQ(1024.0 / 2500.0, reported[0]);
    EXPECT_DOUBLE_EQ(1.0, reported[2]);

    writeFile(source, "");
    EXPECT_TRUE(kq_copyfile(copy.c_str(), source.c_str(), nullptr));
    EXPECT_FALSE(kq_copyfile(copy.c_str(), (root.path() + "/none").c_str(), nullptr));
    EXPECT_FALSE(kq_copyfile((root.path() + "/no/dir").c_str(), source.c_str(), nullptr));
}

TEST(KQUtilsTest, DirectoryScanListsEntries)
{
    TempRoot root;
    const std::string dir = root.path() + "/scan";
    ASSERT_TRUE(kq_mkdir(dir.c_str(), 0755));
    ASSERT_TRUE(kq_mkdir((dir + "/sub").c_str(), 0755));
    writeFile(dir + "/file", "x");
    ASSERT_EQ(0, symlink("file", (dir + "/link").c_str()));

    std::set<std::pair<std::string, int>> seen;
    void* handle = nullptr;
    for (dirEntry* e = kq_startscan(dir.c_str(), &handle); e != nullptr; e = kq_scannext(handle))
        seen.insert({e->name, e->type});
    EXPECT_EQ(0, kq_endscan(handle));
    const std::set<std::pair<std::string, int>> expected = {{".", 1}, {"..", 1}, {"sub", 1}, {"file", 0}, {"link", 2}};
    EXPECT_EQ(expected, seen);

    EXPECT_EQ(nullptr, kq_startscan(nullptr, &handle));
    EXPECT_EQ(nullptr, kq_startscan(dir.c_str(), nullptr));
    EXPECT_EQ(nullptr, kq_startscan((dir + "/none").c_str(), &handle));
    EXPECT_EQ(nullptr, kq_scannext(nullptr));
    EXPECT_EQ(-1, kq_endscan(nullptr));
}

TEST(KQUtilsTest, ResolveLinkStaysWithinMax)
{
    TempRoot root;
    const std::string target = root.path() + "/target-file";
    writeFile(target, "x");
    const std::string link = root.path() + "/link";
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    ASSERT_EQ(0, symlink((root.path() + "/gone").c_str(), (root.path() + "/dangling").c_str()));

    std::vector<char> path(4096, '\0');
    std::strcpy(path.data(), link.c_str());
    // The path is replaced in place, and the limit of 4095 leaves room for the terminator in 4096
    // bytes.
    ASSERT_TRUE(kq_resolvelink(path.data(), 4095));
    EXPECT_EQ(target, path.data());

    const int max = 6;
    // The buffer must hold the link's own path on entry, though only the first 6 characters of the
    // target come back.
    std::vector<char> small(link.size() + 1 + 4, 'X');
    std::memcpy(small.data(), link.c_str(), link.size() + 1);
    ASSERT_TRUE(kq_resolvelink(small.data(), max));
    EXPECT_EQ(target.substr(0, max), small.data());

    std::strcpy(path.data(), target.c_str());
    // False is the answer for a path that is not a link, and also for a link whose target does not
    // exist.
    EXPECT_FALSE(kq_resolvelink(path.data(), 4095));
    std::strcpy(path.data(), (root.path() + "/dangling").c_str());
    EXPECT_FALSE(kq_resolvelink(path.data(), 4095));
    EXPECT_FALSE(kq_resolvelink(nullptr, 10));
}
