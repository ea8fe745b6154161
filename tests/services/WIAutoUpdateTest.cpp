#include "services/WIAutoUpdate.h"

#include "base/KQWIDataHelper.h"
#include "base/Logger.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/FileText.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WebServiceFixture.h"
#include "tools/package/KQPackageWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

const char* const updateName = "ov-kitloom.custom.mac.ovpackage";

// Builds a small valid package in memory. A failed build is reported with EXPECT, because the
// ASSERT macros cannot be used in a function that returns a value; the caller then gets the empty
// image.
Bytes updatePackage()
{
    KQPackageWriter writer;
    writer.location = locationApplications;
    writer.platform = platformMac;
    writer.addDirectory("OV-Kitloom.app", 0755);
    writer.addDirectory("OV-Kitloom.app/Contents", 0755);
    writer.addFile("OV-Kitloom.app/Contents/Info.plist", std::string("<plist version=\"1.0\"><dict/></plist>"), 0644);
    std::string error;
    Bytes image = writer.build(error);
    EXPECT_FALSE(image.empty()) << error;
    return image;
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The head is taken by value, so the caller's bytes stay as they are while the tail is appended to
// the copy.
Bytes joined(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// before the caller asks the service for it. An existing file is truncated first.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class WIAutoUpdateTest : public ::testing::Test
{
protected:
    // Being a member, the root is built before SetUp runs and goes away after TearDown, so HOME
    // points into the temporary folder for the whole test.
    TempRoot root;

    void SetUp() override
    {
        // The logger makes only its own folder.
        std::filesystem::create_directories(root.home() + "/Library/Logs");
        // The logger is one object for the whole process. Its path has to be made again for each
        // test, since the previous test's home folder has been removed.
        Logger* logger = Logger::getInstance();
        logger->appName = "WIAutoUpdateTest";
        logger->version = "1.4.0";
        logger->createLogPath();
    }

    // Reads the file afresh on each call, so lines written since the last check are seen.
    std::string log() const { return readText(Logger::getInstance()->logPath); }
};

class WIAutoUpdateDownloadTest : public WIAutoUpdateTest
{
protected:
    std::string infoError;
    WebServiceInfo service = fixtureWebService(infoError);
    // Set before the transfers start their threads, restored after they ended.
    EnvironmentGuard trustAnchor{"OV_TRUST_ANCHOR", service.caFile};
    std::string folder;

    void SetUp() override
    {
        WIAutoUpdateTest::SetUp();
        ASSERT_TRUE(infoError.empty()) << infoError;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = "/update-" + std::string(test->name()) + "-" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(service.filesDir + folder);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(service.filesDir + folder, ignored);
    }

    // The name is the same each time, so serving again replaces what the next download receives.
    void serve(const Bytes& bytes) { writeFile(service.filesDir + folder + updateName, bytes); }

    std::string storedPath() const { return KQWIDataHelper::getDownloadFolder() + "/(0).ovpackage"; }
};

} // namespace

// Downloads two different packages under one name. Both calls have to give the same path, and the
// file there has to equal the second package byte for byte, so remains of the first would show.
TEST_F(WIAutoUpdateDownloadTest, StoresAVerifiedPackageAndOverwritesOnTheNextUpdate)
{
    const Bytes first = updatePackage();
    serve(first);
    std::string packagePath;
    ASSERT_TRUE(WIAutoUpdate::DownloadBinary(service.host, folder, updateName, packagePath));
    EXPECT_EQ(storedPath(), packagePath);
    EXPECT_EQ(first, bytesOf(readText(packagePath)));
    EXPECT_NE(std::string::npos, log().find("INFO Automatic Update: Download update binary"));

    KQPackageWriter writer;
    writer.location = locationApplications;
    writer.addDirectory("OV-Kitloom.app", 0755);
    std::string error;
    const Bytes second = writer.build(error);
    // Were both packages equal, the check for overwriting below would pass without proving
    // anything.
    ASSERT_NE(first, second);
    serve(second);
    std::string again;
    ASSERT_TRUE(WIAutoUpdate::DownloadBinary(service.host, folder, updateName, again));
    EXPECT_EQ(packagePath, again);
    EXPECT_EQ(second, bytesOf(readText(again)));
}

// Runs a table of bad replies through one download each. A reply with access-denied or XML text is
// refused before the package check, even when a valid package follows it; other bad bytes reach
// the check and fail there; an empty reply fails as a transfer.
TEST_F(WIAutoUpdateDownloadTest, RefusedAndDamagedRepliesFailWithTheirLogLine)
{
    const std::string accessError = "ERROR Automatic Update: Access error!";
    const std::string verifyError = "ERROR Automatic Update: Error varifying downloaded binary package!";
    Bytes damaged = updatePackage();
    // XOR with a value other than zero is certain to change the byte, whatever it was.
    damaged[damaged.size() - 1] ^= 0x5A;
    Bytes zeroThenDenied = updatePackage();
    const Bytes denied = bytesOf("AccessDenied");
    // Writes the 12 characters of the text over the last 12 bytes, so the image keeps its size but
    // no longer matches what was built.
    std::copy(denied.begin(), denied.end(), zeroThenDenied.end() - static_cast<long>(denied.size()));

    struct Case
    {
        const char* what;
        Bytes reply;
        std::string logLine;
    };
    const Case cases[] = {
        {"access denied text", bytesOf("<Error><Code>AccessDenied</Code></Error>"), accessError},
        {"xml document before a valid package", joined(bytesOf("<?xml version=\"1.0\"?>"), updatePackage()),
         accessError},
        // Only the text before the first zero byte is searched: the package's own bytes fail.
        {"AccessDenied after a zero byte", zeroThenDenied, verifyError},
        {"damaged package", damaged, verifyError},
        // The transfer itself fails when no byte arrives.
        {"empty reply", Bytes(), "ERROR Automatic Update: Error on downloading update binary!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a line logged by an earlier case could satisfy the search for this one.
        std::remove(Logger::getInstance()->logPath.c_str());
        serve(c.reply);
        // A marker value shows that a failed download leaves the output parameter alone.
        std::string packagePath = "unchanged";
        EXPECT_FALSE(WIAutoUpdate::DownloadBinary(service.host, folder, updateName, packagePath));
        EXPECT_EQ("unchanged", packagePath);
        EXPECT_NE(std::string::npos, log().find(c.logLine)) << log();
        // The cases share one root, so this also shows that no earlier case left a package behind.
        EXPECT_FALSE(std::filesystem::exists(storedPath()));
    }
}

TEST_F(WIAutoUpdateDownloadTest, TransferAndWriteFailuresFailWithTheirLogLine)
{
    std::string packagePath;
    EXPECT_FALSE(WIAutoUpdate::DownloadBinary("localhost:1", folder, updateName, packagePath));
    EXPECT_NE(std::string::npos, log().find("ERROR Automatic Update: Error on downloading update binary!"));

    serve(updatePackage());
    // A file where the temporary folder belongs: no download folder can be made, so the
    // package is not stored.
    std::filesystem::remove_all(root.at("/tmp"));
    writeFile(root.at("/tmp"), bytesOf("x"));
    EXPECT_FALSE(WIAutoUpdate::DownloadBinary(service.host, folder, updateName, packagePath));
    EXPECT_NE(std::string::npos, log().find("ERROR Automatic Update: Error writing updating binary to tmp folder!"));
}

TEST_F(WIAutoUpdateDownloadTest, AReplyLargerThanMemoryFailsAtOnce)
{
    // Announced as 1 PiB: no byte of it is worth reading.
    std::string packagePath = "unchanged";
    EXPECT_FALSE(WIAutoUpdate::DownloadBinary(service.host, "/test/", "long?size=" + std::to_string(uint64_t(1) << 50),
                                              packagePath));
    EXPECT_EQ("unchanged", packagePath);
    EXPECT_NE(std::string::npos, log().find("ERROR Automatic Update: Error on downloading update binary!"));
    EXPECT_FALSE(std::filesystem::exists(storedPath()));
}

TEST(WIAutoUpdateNamesTest, BundleNamesFromTheExecutablePath)
{
    struct Case
    {
        const char* exePath;
        const char* bundle;
        const char* oldName;
    };
    const Case cases[] = {
        {"/Applications/OV-Kitloom.app/Contents/MacOS/OV-Kitloom", "/Applications/OV-Kitloom.app",
         "ov-kitloom_old.app"},
        {"/Users/a/My Plugin Tool.app/Contents/MacOS/My Plugin Tool", "/Users/a/My Plugin Tool.app",
         "my plugin tool_old.app"},
        {"C:\\Apps\\Tool.App\\Contents\\MacOS\\Tool", "C:\\Apps\\Tool.App", "tool_old.app"},
        {"/mixed\\Kit.app/Contents\\MacOS/Kit", "/mixed\\Kit.app", "kit_old.app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exePath);
        const std::string bundle = WIAutoUpdate::removeLastComponents(c.exePath, 3);
        EXPECT_EQ(c.bundle, bundle);
        const std::string name = bundle.substr(bundle.find_last_of("/\\") + 1);
        EXPECT_EQ(c.oldName, WIAutoUpdate::oldBundleName(name));
    }
    EXPECT_EQ("", WIAutoUpdate::removeLastComponents("a/b", 3));
    EXPECT_EQ("tool_old", WIAutoUpdate::oldBundleName("Tool"));
}

// Compares the result with what the system reports for the running program. For a program at
// "/x/y/z/services_tests" three components are dropped, which leaves "/x": appDir is "/" and
// appName is "x".
TEST(WIAutoUpdateNamesTest, GetBinaryPathAndNameDescribesThisProgram)
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    // readlink writes no terminating zero, so the length it returns has to bound the string.
    const std::string self(buffer, static_cast<size_t>(length));
    std::string appName, oldAppName, appDir, exePath;
    ASSERT_TRUE(WIAutoUpdate::GetBinaryPathAndName(appName, oldAppName, appDir, exePath));
    EXPECT_EQ(self, exePath);
    EXPECT_EQ(WIAutoUpdate::removeLastComponents(self, 3), appDir + appName);
    EXPECT_EQ('/', appDir.back());
    EXPECT_EQ(WIAutoUpdate::oldBundleName(appName), oldAppName);
}

TEST(WIAutoUpdateNamesTest, ExecutablePathLongerThan1024BytesIsRefused)
{
    if (std::getenv("KQ_EXPECT_LONG_PATH") != nullptr) {
        std::string appName = "unchanged", oldAppName = "unchanged", appDir = "unchanged", exePath = "unchanged";
        EXPECT_FALSE(WIAutoUpdate::GetBinaryPathAndName(appName, oldAppName, appDir, exePath));
        for (const std::string* output : {&appName, &oldAppName, &appDir, &exePath})
            EXPECT_EQ("unchanged", *output);
        return;
    }
    // A copy of this program in a folder deep enough, running this case alone.
    TempRoot root;
    std::string folder = root.path() + "/Deep.app/Contents/MacOS";
    while (folder.size() < 1100)
        folder += "/" + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(length, 0);
    const std::string copy = folder + "/services_tests";
    std::filesystem::copy_file(std::string(self, static_cast<size_t>(length)), copy);
    chmod(copy.c_str(), 0755);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("KQ_EXPECT_LONG_PATH", "1", 1);
        execl(copy.c_str(), copy.c_str(),
              "--gtest_filter=WIAutoUpdateNamesTest.ExecutablePathLongerThan1024BytesIsRefused",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

namespace {

// The hook takes no arguments, so it reports through this flag. Set it to false before each
// restart, or an earlier call counts again.
bool quitCalled = false;

void recordQuit()
{
    quitCalled = true;
}

// A bundle whose executable writes its user id into `marker`.
std::string makeBundle(const std::string& folder, const std::string& marker)
{
    const std::string bundle = folder + "/Restart Probe.app";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    const std::string executable = bundle + "/Contents/MacOS/Restart Probe";
    // The id goes to a ".part" file that is then renamed, so the marker appears only when
    // complete; waitForFile looks for nothing but its existence. The quotes keep paths with spaces
    // in one piece.
    std::ofstream(executable) << "#!/bin/sh\nid -u > '" << marker << ".part'\nmv '" << marker << ".part' '" << marker
                              << "'\n";
    chmod(executable.c_str(), 0755);
    return executable;
}

// Polls for at most 200 times 25 ms, about five seconds. After that the text is empty and the
// caller's comparison fails. Trailing line feeds are cut, so "1000\n" from id becomes "1000".
std::string waitForFile(const std::string& path)
{
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string text = readText(path);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Sets or removes one environment variable for a scope and puts the former state back at its end.
// `had` tells a variable that was unset from one that was empty.
struct ScopedVariable
{
    std::string name;
    bool had = false;
    std::string old;

    ScopedVariable(const char* variable, const char* value) : name(variable)
    {
        if (const char* current = std::getenv(variable)) {
            had = true;
            // Copied into a string, because the pointer from getenv may no longer hold the old
            // value once the variable is changed.
            old = current;
        }
        if (value == nullptr)
            unsetenv(variable);
        else
            setenv(variable, value, 1);
    }
    ~ScopedVariable()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

} // namespace

TEST_F(WIAutoUpdateTest, PerformRestartStartsTheBundleAndQuitsTheLoop)
{
    // Reachable and writable for the session user that a root process starts the bundle as.
    const std::string folder = root.path() + "/restart";
    std::filesystem::create_directories(folder);
    chmod(root.path().c_str(), 0755);
    chmod(folder.c_str(), 0777);
    const std::string marker = folder + "/started";
    const std::string executable = makeBundle(folder, marker);
    WIAutoUpdate::quitMainLoop = recordQuit;

    if (geteuid() != 0) {
        quitCalled = false;
        WIAutoUpdate::PerformRestart(executable);
        EXPECT_TRUE(quitCalled);
        EXPECT_EQ(std::to_string(geteuid()), waitForFile(marker));
        WIAutoUpdate::quitMainLoop = nullptr;
        return;
    }

    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    const std::string uid = std::to_string(nobody->pw_uid);
    struct Case
    {
        const char* what;
        const char* pkexecUid;
        const char* sudoUid;
        std::string startedAs; // empty: nothing may start
    };
    const Case cases[] = {
        {"no session user", nullptr, nullptr, ""},   {"sudo caller root", nullptr, "0", ""},
        {"unreadable number", "12abc", nullptr, ""}, {"pkexec caller", uid.c_str(), nullptr, uid},
        {"sudo caller", nullptr, uid.c_str(), uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(marker.c_str());
        std::remove(Logger::getInstance()->logPath.c_str());
        ScopedVariable pkexec("PKEXEC_UID", c.pkexecUid);
        ScopedVariable sudo("SUDO_UID", c.sudoUid);
        quitCalled = false;
        WIAutoUpdate::PerformRestart(executable);
        EXPECT_TRUE(quitCalled);
        EXPECT_NE(std::string::npos, log().find("INFO Automatic Update: Perform restart"));
        if (c.startedAs.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(std::filesystem::exists(marker));
            EXPECT_NE(std::string::npos, log().find("ERROR PerformRestart(): running as root and no session user"));
        } else {
            EXPECT_EQ(c.startedAs, waitForFile(marker));
        }
    }
    WIAutoUpdate::quitMainLoop = nullptr;
}

// The path below the root is never created, so there is nothing to start; the error is logged and
// the loop is still told to quit.
TEST_F(WIAutoUpdateTest, PerformRestartOfAMissingBundleStillQuits)
{
    WIAutoUpdate::quitMainLoop = recordQuit;
    quitCalled = false;
    WIAutoUpdate::PerformRestart(root.path() + "/None.app/Contents/MacOS/None");
    EXPECT_TRUE(quitCalled);
    EXPECT_NE(std::string::npos, log().find("ERROR PerformRestart(): no executable"));
    WIAutoUpdate::quitMainLoop = nullptr;
}
