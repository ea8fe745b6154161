#include "base/KQWIDataHelper.h"

#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

TEST(KQWIDataHelperTest, WordWrap)
{
    struct Case
    {
        const char* what;
        std::string text;
        int width;
        std::string wrapped;
    };
    const Case cases[] = {
        {"three words", "abc def ghi", 5, "abc\ndef\nghi"},
        {"long word unchanged", "abcdefghijkl", 5, "abcdefghijkl"},
        {"fits in one window", "ab cd", 10, "ab cd"},
        {"existing line feed restarts", "ab\ncd ef gh", 6, "ab\ncd ef\ngh"},
        {"last line feed of window", "a\nb\ncdef gh ij", 5, "a\nb\ncdef\ngh ij"},
        {"empty", "", 5, ""},
        {"zero width", "a b c", 0, "a b c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.wrapped, KQWIDataHelper::wordWrap(c.text, c.width));
    }
}

TEST(KQWIDataHelperTest, ReplaceAllReplacesCreatedText)
{
    struct Case
    {
        const char* what;
        std::string text, from, to, result;
    };
    const Case cases[] = {
        {"double escape", "a &amp;amp; b", "&amp;", "&", "a & b"},
        {"every occurrence", "x.png x.png", ".png", ".jpg", "x.jpg x.jpg"},
        {"empty from", "abc", "", "x", "abc"},
        {"not found", "abc", "d", "x", "abc"},
        {"to empty", "aXbXc", "X", "", "abc"},
        {"replacement holds from", "ab", "a", "aa", "aab"},
        {"created across the start", "aaab", "ab", "b", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        KQWIDataHelper::replaceAll(text, c.from, c.to);
        EXPECT_EQ(c.result, text);
    }
}

TEST(KQWIDataHelperTest, ExtractUrl)
{
    struct Case
    {
        const char* what;
        std::string text, link;
    };
    const Case cases[] = {
        {"www at 4", "see www.example.com/a.html now", "    www.example.com/a.html"},
        {"http before https", "https://b.org/x.html http://a.org/y.html", "                     http://a.org/y.html"},
        {"no ending", "http://example.com/page", ""},
        {"htm when no html", "go https://e.com/p.htm", "   https://e.com/p.htm"},
        {"none", "plain text", ""},
        {"end before start runs to end", "a.html then www.e.com", "            www.e.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.link, KQWIDataHelper::extractURL(c.text));
    }
}

TEST(KQWIDataHelperTest, LexicalOrder)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool ascending;
        bool after;
    };
    const Case cases[] = {
        {"abc", "ABD", true, false}, {"abc", "ABD", false, true}, {"abc", "ab", true, true},
        {"ab", "abc", true, false},  {"abc", "ab", false, false}, {"ab", "abc", false, true},
        {"abc", "ABC", true, true},  {"abc", "ABC", false, true}, {"_", "z", true, true},
        {"\xC4", "A", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + (c.ascending ? " ascending" : " descending"));
        EXPECT_EQ(c.after, KQWIDataHelper::lexicalOrder(c.a, c.b, c.ascending));
    }
}

TEST(KQWIDataHelperTest, SecondsToTimeString)
{
    struct Case
    {
        uint32_t seconds;
        const char* text;
    };
    const Case cases[] = {{0, "00:00\n"},       {59, "00:59\n"},      {3599, "59:59\n"},
                          {3600, "01:00:00\n"}, {3661, "01:01:01\n"}, {360000, "100:00:00\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.text, KQWIDataHelper::seconds2TimeString(c.seconds));
    }
}

TEST(KQWIDataHelperTest, PlatformQueries)
{
    // These are the fixed answers outside Windows.
    EXPECT_FALSE(KQWIDataHelper::is64BitWindows());
    EXPECT_EQ(0, KQWIDataHelper::getSystemOS(true));
    EXPECT_EQ(0, KQWIDataHelper::getSystemOS(false));
    EXPECT_EQ("", KQWIDataHelper::queryVSTPathFromRegistry());
}

TEST(KQWIDataHelperTest, FoldersFollowRootAndHome)
{
    TempRoot root;
    const std::string home = root.home();
    EXPECT_EQ(root.at("/tmp"), KQWIDataHelper::getTempFolder());
    EXPECT_EQ(root.at("/tmp") + "/Orvanta-" + std::to_string(geteuid()), KQWIDataHelper::getDownloadFolder());
    EXPECT_EQ(home + "/Library/Application Support", KQWIDataHelper::getUserDataPath());
    EXPECT_EQ(home + "/Library/Saved Application State/com.orvanta.plugins.OVKitloom.savedState/",
              KQWIDataHelper::getApplicationStatePath());
    EXPECT_EQ(home + "/Library/Application Support/Orvanta Kitloom/", KQWIDataHelper::getDataCachePath());
    EXPECT_EQ(home + "/Library/Application Support/Orvanta Kitloom//ImageCache/", KQWIDataHelper::getImageCachePath());
    EXPECT_EQ(home + "/Library/Application Support/Orvanta Kitloom/ov.info", KQWIDataHelper::getUserXMLFilename());
}

TEST(KQWIDataHelperTest, DeleteTempFilesRemovesOnlyTheDownloadFolder)
{
    TempRoot root;
    namespace fs = std::filesystem;
    const std::string folder = KQWIDataHelper::getDownloadFolder();
    fs::create_directories(folder + "/sub");
    std::ofstream(folder + "/sub/file") << "x";
    std::ofstream(root.at("/tmp/other")) << "x";
    KQWIDataHelper::deleteTempFiles();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(root.at("/tmp/other")));
    KQWIDataHelper::deleteTempFiles();
}

TEST(KQWIDataHelperTest, ErrorTextsStartEmpty)
{
    // These are static and shared by the whole process, so the test relies on no earlier test
    // having filled them.
    EXPECT_TRUE(KQWIDataHelper::lastErrorStr1.empty());
    EXPECT_TRUE(KQWIDataHelper::lastErrorStr2.empty());
    EXPECT_TRUE(KQWIDataHelper::currentUser.empty());
    EXPECT_TRUE(KQWIDataHelper::currentHomeDir.empty());
}
