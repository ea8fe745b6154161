/*
 * Checks how WebInstallerData saves the user's settings to an enciphered file and reads them back.
 * The values pass through the one UserData object: exportUserdata writes its fields as text under
 * the key from OV_SETTINGS_KEY, and importUserdata fills them again and copies some into the
 * catalogue object. The tests reach the file from the other side, with the same key and their own
 * rc4 calls, to compare the stored text or to plant text for an import. UserData outlives each
 * test, so the fixture resets it before and after.
 */
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQCrypto.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace {

const char* const testKeyHex = "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210";

// Turns the 64 hex digits into the 32 bytes that rc4 needs, two digits at a time: "cc" becomes 204
// and is stored as the byte 0xcc.
std::string testKey()
{
    std::string key;
    for (size_t i = 0; i < 64; i += 2)
        key.push_back(static_cast<char>(std::stoi(std::string(testKeyHex + i, 2), nullptr, 16)));
    return key;
}

// RC4 combines the data with a key stream by XOR, so the same call enciphers and deciphers and the
// length does not change. The cipher works in place on the copy taken by value.
std::string rc4(std::string bytes, const std::string& key)
{
    KQCrypto::rc4(reinterpret_cast<const uint8_t*>(key.data()), key.size(), reinterpret_cast<uint8_t*>(bytes.data()),
                  bytes.size());
    return bytes;
}

// Values left by one test or case would show up in the next, as UserData is one object for the
// process. Called between an export and an import, this proves that the values found afterwards
// came from the file.
void resetUserData()
{
    UserData& user = UserData::instance();
    user.pass.clear();
    user.username.clear();
    user.vstpath.clear();
    user.vst32path.clear();
    user.agreement = false;
    user.savePass = false;
    user.stayLoggedIn = false;
    user.installationType = 0;
    user.platform = 0;
    user.filterBy = 0;
}

// The settings file lives in the temporary HOME, enciphered under a key of the test's own.
class WebInstallerDataUserDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(KQWIDataHelper::getDataCachePath());
        resetUserData();
    }

    void TearDown() override { resetUserData(); }

    static std::string readFile()
    {
        std::ifstream in(KQWIDataHelper::getUserXMLFilename(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The settings file and any temporary file beside it.
    static size_t settingsFiles()
    {
        size_t count = 0;
        // With position 0, rfind matches only at the start of a name, so "ov.info" counts and so
        // does that name with a suffix. Folders count as well.
        for (const auto& entry : std::filesystem::directory_iterator(KQWIDataHelper::getDataCachePath()))
            count += entry.path().filename().string().rfind("ov.info", 0) == 0;
        return count;
    }

    // Plants a file without exportUserdata, so a test can store text the application would not
    // write. The unnamed stream closes at the end of the statement, before an import opens the
    // file.
    static void writePlain(const std::string& text)
    {
        std::ofstream(KQWIDataHelper::getUserXMLFilename(), std::ios::binary) << rc4(text, testKey());
    }

    static std::string settingsText(const std::string& body)
    {
        return "<xml>\n\t<version>\n\t\t<maj>1</maj>\n\t\t<min>4</min>\n\t\t<rev>0</rev>\n\t</version>\n" + body
               + "</xml>\n";
    }

    // Members are constructed in this order and destroyed in reverse, so the temporary root is
    // there first and goes last.
    TempRoot root;
    // Set before the tests' catalogue objects start their threads, restored after they ended.
    EnvironmentGuard settingsKey{"OV_SETTINGS_KEY", testKeyHex};
};

// The elements stand in the order an import expects. Apart from stayLoggedIn, each value differs
// from its reset value, so a field that was not read stands out.
const std::string allElements = "\t<agreement>yes</agreement>\n\t<username>u@example.com</username>\n"
                                "\t<savePass>yes</savePass>\n\t<pass>secret</pass>\n\t<vstpath>/v64</vstpath>\n"
                                "\t<stayLoggedIn>no</stayLoggedIn>\n\t<installationType>1</installationType>\n"
                                "\t<platform>2</platform>\n\t<filterBy>5</filterBy>\n\t<vst32path>/v32</vst32path>\n";

} // namespace

TEST_F(WebInstallerDataUserDataTest, WritesTheSeventeenLinesAndReadsThemBack)
{
    UserData& user = UserData::instance();
    user.agreement = true;
    user.username = "u@example.com";
    user.savePass = true;
    user.pass = "p a<s>s";
    user.vstpath = "/vst/64";
    user.stayLoggedIn = true;
    user.installationType = 1;
    user.platform = 3;
    user.vst32path = "/vst/32";
    WebInstallerData data(nullptr, nullptr);
    // Thirty-two formats give each bit of the filter mask one format. Selecting 0 and 31 sets the
    // lowest bit and the sign bit, so the mask is 0x80000001, which the file holds as the int
    // -2147483647.
    for (int i = 0; i < 32; ++i)
        data.formats.emplace_back(i, "F", "vst3");
    data.formats[0].selected = true;
    data.formats[31].selected = true;

    ASSERT_TRUE(data.exportUserdata());
    const std::string expected = "<xml>\n"
                                 "\t<version>\n"
                                 "\t\t<maj>1</maj>\n"
                                 "\t\t<min>4</min>\n"
                                 "\t\t<rev>0</rev>\n"
                                 "\t</version>\n"
                                 "\t<agreement>yes</agreement>\n"
                                 "\t<username>u@example.com</username>\n"
                                 "\t<savePass>yes</savePass>\n"
                                 "\t<pass>p a<s>s</pass>\n"
                                 "\t<vstpath>/vst/64</vstpath>\n"
                                 "\t<stayLoggedIn>yes</stayLoggedIn>\n"
                                 "\t<installationType>1</installationType>\n"
                                 "\t<platform>3</platform>\n"
                                 "\t<filterBy>-2147483647</filterBy>\n"
                                 "\t<vst32path>/vst/32</vst32path>\n"
                                 "</xml>\n";
    const std::string stored = readFile();
    EXPECT_EQ(expected.size(), stored.size());
    EXPECT_EQ(expected, rc4(stored, testKey()));

    struct stat info
    {};
    ASSERT_EQ(0, stat(KQWIDataHelper::getUserXMLFilename().c_str(), &info));
    // The mask drops the file type bits. Mode 0600 leaves the file, which can hold a password, to
    // its owner.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_EQ(1u, settingsFiles());

    resetUserData();
    WebInstallerData reader(nullptr, nullptr);
    for (int i = 0; i < 32; ++i)
        reader.formats.emplace_back(i, "F", "vst3");
    ASSERT_TRUE(reader.importUserdata());
    EXPECT_TRUE(reader.settingsValid);
    EXPECT_TRUE(user.agreement);
    EXPECT_EQ("u@example.com", user.username);
    EXPECT_TRUE(user.savePass);
    EXPECT_EQ("p a<s>s", user.pass);
    EXPECT_EQ("/vst/64", user.vstpath);
    EXPECT_TRUE(user.stayLoggedIn);
    EXPECT_EQ(1, user.installationType);
    EXPECT_EQ(1, reader.installationType);
    EXPECT_EQ(1, reader.savedInstallationType);
    EXPECT_EQ(3, user.platform);
    EXPECT_EQ(3, reader.destinationPlatform);
    EXPECT_EQ("/vst/32", user.vst32path);
    // Turns the mask in UserData back into selected flags, so the formats must be in place before
    // this call.
    reader.userData2FilterByCheckboxes();
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i == 0 || i == 31, reader.formats[static_cast<size_t>(i)].selected);
    }
}

// An import stores each element as it reads it, so a failure partway leaves the earlier fields
// filled. The return value and settingsValid have to agree in each case.
TEST_F(WebInstallerDataUserDataTest, ReadingFailures)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool result;
        bool agreement;
        std::string username;
        int platform;
    };
    // Where vstpath follows savePass directly, the missing pass ends the reading: agreement and
    // username are kept, and platform stays 0. A missing or different version still lets the
    // fields be read but drops the agreement. A version without its min element does the same and
    // also reports failure. One extra blank before the first element is enough for nothing to be
    // read.
    const Case cases[] = {
        {"complete", settingsText(allElements), true, true, "u@example.com", 2},
        {"not xml", "garbage", false, false, "", 0},
        {"declaration before xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + settingsText(allElements), true,
         true, "u@example.com", 2},
        {"username before agreement",
         settingsText("\t<username>u@example.com</username>\n\t<agreement>yes</agreement>\n"), false, false, "", 0},
        {"stops at a missing element",
         settingsText("\t<agreement>yes</agreement>\n\t<username>u@example.com</username>\n"
                      "\t<savePass>no</savePass>\n\t<vstpath>/v</vstpath>\n"),
         false, true, "u@example.com", 0},
        {"no version", "<xml>" + allElements + "</xml>", true, false, "u@example.com", 2},
        {"other version", "<xml><version><maj>1</maj><min>3</min><rev>0</rev></version>" + allElements + "</xml>", true,
         false, "u@example.com", 2},
        {"incomplete version", "<xml><version><maj>1</maj><rev>0</rev></version>" + allElements + "</xml>", false,
         false, "u@example.com", 2},
        {"blank before an element", settingsText(" " + allElements), false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetUserData();
        writePlain(c.text);
        WebInstallerData data(nullptr, nullptr);
        EXPECT_EQ(c.result, data.importUserdata());
        EXPECT_EQ(c.result, data.settingsValid);
        const UserData& user = UserData::instance();
        EXPECT_EQ(c.agreement, user.agreement);
        EXPECT_EQ(c.username, user.username);
        EXPECT_EQ(c.platform, user.platform);
        EXPECT_EQ(c.platform, data.destinationPlatform);
    }
}

// Each key is set before the catalogue object that reads with it starts its threads.
TEST_F(WebInstallerDataUserDataTest, MissingFileAndOtherKey)
{
    {
        WebInstallerData data(nullptr, nullptr);
        EXPECT_FALSE(data.importUserdata());
        EXPECT_FALSE(UserData::instance().agreement);
        EXPECT_EQ(0, data.installationType);
        EXPECT_EQ(0, data.destinationPlatform);
    }

    writePlain(settingsText(allElements));
    {
        // The file was enciphered under the test key, so this one yields noise instead of XML. At
        // the end of the block data is destroyed before the guard, so the key changes back only
        // once the object is gone.
        const EnvironmentGuard otherKey("OV_SETTINGS_KEY",
                                        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
        WebInstallerData data(nullptr, nullptr);
        EXPECT_FALSE(data.importUserdata());
        EXPECT_TRUE(UserData::instance().username.empty());
    }

    // A malformed key neither reads nor writes the file.
    const EnvironmentGuard malformedKey("OV_SETTINGS_KEY", "short");
    WebInstallerData data(nullptr, nullptr);
    // The stored text holds a username and the current fields do not, so an export that wrote
    // would change these bytes. Its true result therefore does not prove that a file was written.
    const std::string before = readFile();
    EXPECT_FALSE(data.importUserdata());
    EXPECT_TRUE(data.exportUserdata());
    EXPECT_EQ(before, readFile());
}

TEST_F(WebInstallerDataUserDataTest, ThePasswordIsKeptOnlyWhenAskedFor)
{
    UserData& user = UserData::instance();
    // The reset left savePass false, so the export has to write an empty pass element although a
    // password is in memory.
    user.pass = "secret";
    WebInstallerData data(nullptr, nullptr);
    ASSERT_TRUE(data.exportUserdata());
    EXPECT_NE(std::string::npos, rc4(readFile(), testKey()).find("\t<pass></pass>\n"));

    writePlain(settingsText(allElements));
    ASSERT_TRUE(data.importUserdata());
    EXPECT_EQ("secret", user.pass);
    std::string withoutSave = allElements;
    // The opening tag and "yes" are 13 characters, so only the value changes. The pass element
    // still holds "secret", and so does the memory after the previous import, so an empty password
    // shows that the import clears it when savePass is no.
    withoutSave.replace(withoutSave.find("<savePass>yes"), 13, "<savePass>no");
    writePlain(settingsText(withoutSave));
    ASSERT_TRUE(data.importUserdata());
    EXPECT_TRUE(user.pass.empty());
}

TEST_F(WebInstallerDataUserDataTest, PasswordCharactersTheFileCannotHold)
{
    struct Case
    {
        const char* what;
        std::string pass;
        std::string readBack;
        bool result;
    };
    // In the second row the reader takes "ab" up to the first closing mark, then meets "cd" where
    // the vstpath element should start. It fails there, with the short password already stored.
    const Case cases[] = {
        {"tab and line break are lost", "a\tb\nc\rd", "abcd", true},
        {"closing mark cuts the password", "ab</pass>cd", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetUserData();
        UserData& user = UserData::instance();
        user.savePass = true;
        user.pass = c.pass;
        WebInstallerData data(nullptr, nullptr);
        ASSERT_TRUE(data.exportUserdata());
        user.pass.clear();
        EXPECT_EQ(c.result, data.importUserdata());
        EXPECT_EQ(c.readBack, user.pass);
    }
}

TEST_F(WebInstallerDataUserDataTest, FilterMaskWrapsAtThirtyTwoFormats)
{
    WebInstallerData data(nullptr, nullptr);
    for (int i = 0; i < 40; ++i)
        data.formats.emplace_back(i, "F", "vst3");
    // A format's bit is its index modulo 32, so 33 sets bit 1 and the mask is 2. Read back, bit 1
    // selects both format 1 and format 33.
    data.formats[33].selected = true;
    ASSERT_TRUE(data.exportUserdata());
    EXPECT_EQ(2, UserData::instance().filterBy);
    ASSERT_TRUE(data.importUserdata());
    data.userData2FilterByCheckboxes();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i == 1 || i == 33, data.formats[static_cast<size_t>(i)].selected);
    }
}

TEST_F(WebInstallerDataUserDataTest, ClosingDuringACatalogueFetch)
{
    UserData& user = UserData::instance();
    user.filterBy = 6;
    user.installationType = 2;
    WebInstallerData data(nullptr, nullptr);
    data.formats.emplace_back(0, "F", "vst3");
    data.formats[0].selected = true;
    // While the catalogue query runs, the export takes type 1 from savedInstallationType instead
    // of the 2 in UserData. It also keeps the filter at 6 instead of computing 1 from the selected
    // format 0.
    data.metadataQueryRunning = true;
    data.savedInstallationType = 1;
    ASSERT_TRUE(data.exportUserdata());
    const std::string text = rc4(readFile(), testKey());
    EXPECT_NE(std::string::npos, text.find("<installationType>1</installationType>"));
    EXPECT_NE(std::string::npos, text.find("<filterBy>6</filterBy>"));
    EXPECT_EQ(6, user.filterBy);
}

TEST_F(WebInstallerDataUserDataTest, AWriteThatCannotBeDoneIsSkipped)
{
    // The file's folder is gone: nothing can be written and export still reports its text.
    WebInstallerData data(nullptr, nullptr);
    std::filesystem::remove_all(KQWIDataHelper::getDataCachePath());
    EXPECT_TRUE(data.exportUserdata());
    EXPECT_FALSE(std::filesystem::exists(KQWIDataHelper::getUserXMLFilename()));

    // A file in the way of the rename (here a folder of that name) leaves it and no stray file.
    std::filesystem::create_directories(KQWIDataHelper::getUserXMLFilename() + "/inside");
    EXPECT_TRUE(data.exportUserdata());
    EXPECT_TRUE(std::filesystem::is_directory(KQWIDataHelper::getUserXMLFilename()));
    // The one match is the folder itself; a temporary file left after the failed rename would make
    // it two.
    EXPECT_EQ(1u, settingsFiles());
}

TEST_F(WebInstallerDataUserDataTest, TheBuildKeyRoundTrips)
{
    // Without the variable the program falls back to a key that the test does not know. So it
    // checks only that the name cannot be read in the file and that it survives the round trip.
    unsetenv("OV_SETTINGS_KEY");
    UserData::instance().username = "build@example.com";
    WebInstallerData data(nullptr, nullptr);
    ASSERT_TRUE(data.exportUserdata());
    EXPECT_EQ(std::string::npos, readFile().find("build@example.com"));
    resetUserData();
    ASSERT_TRUE(data.importUserdata());
    EXPECT_EQ("build@example.com", UserData::instance().username);
}

TEST_F(WebInstallerDataUserDataTest, ConstructionMakesTheFoldersAndReadsNoSettings)
{
    // Written before the construction, so a constructor that read the file would show type 1 and
    // platform 2 instead of 0.
    writePlain(settingsText(allElements));
    std::filesystem::remove_all(KQWIDataHelper::getImageCachePath());
    WebInstallerData data(nullptr, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(KQWIDataHelper::getImageCachePath()));
    EXPECT_EQ(0, data.installationType);
    EXPECT_EQ(0, data.destinationPlatform);
    EXPECT_FALSE(data.settingsValid);
    ASSERT_TRUE(data.importUserdata());
    EXPECT_EQ(1, data.installationType);
    EXPECT_EQ(2, data.destinationPlatform);
}
