// The helper client against the real helper (or a misbehaving stand-in) on the private bus of
// tests/support/system-bus.sh. This program lies in a bundle of its own (ClientTests.app) that
// carries the helper, the remover and the bundle commands, as the application's bundle does.
#include "services/KQWIInstallationHelperConnection.h"

#include "tests/integration/ClientSandbox.h"
#include "tests/support/FileText.h"
#include "tests/support/ProgramRun.h"
#include "catalogue/WebInstallerData.h"
#include "helper/InstallationHelperProtocol.h"
#include "base/KQDownloadFile.h"
#include "base/KQPackage.h"
#include "base/KQWIDataHelper.h"
#include "base/Logger.h"
#include "tools/package/KQPackageWriter.h"
#include "platform/servicemanagement/LaunchDaemonJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The same text is the bus name and the file name of the helper, so the paths to its installed and
// its bundled copy both end with it.
const std::string label = kInstallationHelperServiceName;
// Set only in the environment of the forked copy of this program, which tells the ladder test to
// take its child branch.
const char* const ladderChild = "KQ_LADDER_CHILD";

// The temporary stream is closed at the end of the statement, so the file is complete when this
// returns. An existing file is replaced.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Asks the kernel for the running program instead of using its start argument, so the result is a
// full path from which the bundle can be found. readlink adds no final null, hence the explicit
// length; a failure gives an empty string.
std::string executablePath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// Polls until `done` holds; false after `seconds`.
bool waitFor(const std::function<bool()>& done, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        // The condition is tested before the clock, so it is evaluated at least once even with a
        // limit of 0 seconds.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Counts matches that do not overlap, so "aa" occurs twice in "aaaa". The searched text must not
// be empty, or the position would never advance.
size_t occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Builds the package in memory: one folder with one Info.plist in it, so a test can tell from that
// single path whether the package was installed.
std::vector<uint8_t> samplePackage(const std::string& folder, std::string& error)
{
    KQPackageWriter writer;
    writer.location = locationPlugins;
    writer.platform = platformAny;
    writer.addDirectory(folder, 0755);
    writer.addFile(folder + "/Info.plist", std::string("<plist version=\"1.0\"><dict/></plist>"), 0644);
    return writer.build(error);
}

class HelperClientTest : public ::testing::Test
{
protected:
    std::string root;
    std::string home;

    void SetUp() override
    {
        if (!sandbox.enter("HelperClientTest"))
            GTEST_SKIP() << "needs the private bus of tests/support/system-bus.sh";
        root = sandbox.root;
        home = sandbox.home;
    }

    void TearDown() override { sandbox.leave(); }

    // Reads the file anew at each call, so a text saved earlier does not show lines logged since
    // then.
    std::string log() const { return readText(Logger::getInstance()->logPath); }
    std::string installedHelper() const { return root + "/Library/PrivilegedHelperTools/" + label; }
    std::string bundleHelper() const
    {
        // The program lies in Contents/MacOS, so two steps up from its path give Contents, below
        // which the bundled helper is kept.
        return fs::path(executablePath()).parent_path().parent_path().string() + "/Library/LaunchServices/" + label;
    }

    // Puts the misbehaving helper in the real one's place.
    void installFake(const std::string& mode)
    {
        std::ofstream(root + "/fake-helper-mode") << mode << "\n";
        // A failed ASSERT leaves only this function; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(LaunchDaemonJob::install(OV_TEST_FAKE_HELPER, label, readText(OV_TEST_LAUNCHD_PLIST)));
    }

    static bool ready(KQWIInstallationHelperConnection& connection)
    {
        // The flag is set from another thread, hence the atomic load. The limit of 90 seconds has
        // to cover a start-up that first waits out a 10 second time-out and then installs the
        // helper again.
        return waitFor([&connection] { return connection.helperReady.load(); }, 90);
    }

private:
    ClientSandbox sandbox;
};

} // namespace

TEST_F(HelperClientTest, MissingHelperIsInstalledConnectedAndRepairedOnce)
{
    ASSERT_FALSE(fs::exists(installedHelper()));
    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(ready(connection)) << log();
    // The start-up thread's last step, the repair, follows the good check.
    ASSERT_TRUE(waitFor([&connection] { return connection.rightsRepaired.load(); }, 20)) << log();
    EXPECT_EQ(4, connection.helperStatus);
    EXPECT_EQ("1.4.0.23724", connection.getHelperVersion());
    EXPECT_TRUE(fs::exists(installedHelper()));

    const std::string text = log();
    EXPECT_NE(
        std::string::npos,
        text.find("INFO \n. . . . . . . . . . . . . . . . . . . . . . . . \nInitialize connection to helper tool"));
    EXPECT_NE(std::string::npos, text.find("INFO Could not connect to helper tool"));
    EXPECT_NE(std::string::npos, text.find("INFO SMJobBless installation successful"));
    EXPECT_EQ(1u, occurrences(text, "Repair user data rights of OV-Kitloom"));

    EXPECT_TRUE(connection.checkCorrectVersionRunning());
    EXPECT_EQ(KQWIInstallationHelperConnection::HelperAvailable, connection.ensureConnectionAvailable());
    EXPECT_EQ(1u, occurrences(log(), "Repair user data rights of OV-Kitloom"));

    connection.closeConnection();
    EXPECT_EQ("not connected", connection.getHelperVersion());
    EXPECT_EQ(1, connection.helperStatus);
    EXPECT_FALSE(connection.helperReady);
    // Closing a closed connection only resets the fields.
    connection.closeConnection();
    EXPECT_EQ(1, connection.requestState);
    EXPECT_EQ(KQWIInstallationHelperConnection::HelperAvailable, connection.ensureConnectionAvailable());
    EXPECT_EQ(4, connection.helperStatus);
}

// A worker that needs the helper while the start-up thread still talks to it waits for that
// thread: it is not told that the helper is busy, and no request of the start-up thread takes
// over its installation.
TEST_F(HelperClientTest, AnEarlyCallerWaitsForTheStartUpThread)
{
    installFake("late 1000");
    std::string error;
    const std::string packagePath = root + "/early.ovpackage";
    writeBytes(packagePath, samplePackage("Early.component", error));
    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(waitFor([&connection] { return connection.requestState == 2; }, 10)) << log();
    EXPECT_EQ(KQWIInstallationHelperConnection::HelperAvailable, connection.ensureConnectionAvailable())
        << connection.errorMessage << " " << connection.errorDetail << "\n"
        << log();
    EXPECT_TRUE(connection.rightsRepaired);
    EXPECT_TRUE(connection.installPackageSync(packagePath, "Early", root, 0, 0))
        << connection.errorMessage << " " << connection.errorDetail << "\n"
        << log();
}

TEST_F(HelperClientTest, HelperOfAnotherVersionIsReplaced)
{
    installFake("version 1.3.0.1");
    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(ready(connection)) << log();
    EXPECT_EQ(4, connection.helperStatus);
    EXPECT_NE(std::string::npos,
              log().find("ERROR checkCorrectVersionRunning(): detected wrong Helper Tool version: required version = "
                         "1.4.0.23724 version = 1.3.0.1"));
    EXPECT_EQ(readText(bundleHelper()), readText(installedHelper()));
}

TEST_F(HelperClientTest, InstallsAWholePackageAndOneMemberOfABundleFile)
{
    std::string error;
    const std::vector<uint8_t> whole = samplePackage("Whole.component", error);
    const std::vector<uint8_t> member = samplePackage("Member.component", error);
    ASSERT_FALSE(member.empty()) << error;
    const std::string packagePath = root + "/whole.ovpackage";
    writeBytes(packagePath, whole);
    // A bundle file: something before and after the member, which is installed alone.
    std::vector<uint8_t> bundle(100, 'x');
    const int64_t offset = static_cast<int64_t>(bundle.size());
    bundle.insert(bundle.end(), member.begin(), member.end());
    bundle.insert(bundle.end(), whole.begin(), whole.end());
    const std::string bundlePath = root + "/sample.ovbundle";
    writeBytes(bundlePath, bundle);
    const std::string target = root + "/target";
    fs::create_directories(target);

    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(ready(connection)) << log();
    // The start-up thread sends the repair right after the good check; it must be answered first.
    ASSERT_TRUE(waitFor([&connection] { return connection.rightsRepaired.load(); }, 20)) << log();
    ASSERT_EQ(KQWIInstallationHelperConnection::HelperAvailable, connection.ensureConnectionAvailable());
    EXPECT_TRUE(connection.installPackageSync(packagePath, "Whole", target, 0, 0)) << connection.errorDetail;
    EXPECT_TRUE(fs::exists(target + "/Whole.component/Info.plist"));
    EXPECT_EQ("", connection.errorMessage);

    const std::string memberTarget = root + "/member-target";
    fs::create_directories(memberTarget);
    EXPECT_TRUE(
        connection.installPackageSync(bundlePath, "Member", memberTarget, static_cast<int>(member.size()), offset))
        << connection.errorDetail;
    EXPECT_TRUE(fs::exists(memberTarget + "/Member.component/Info.plist"));
    EXPECT_FALSE(fs::exists(memberTarget + "/Whole.component"));
}

TEST_F(HelperClientTest, ADownloadFolderNameAnotherUserTookIsPassedBy)
{
    const char* other = std::getenv("OV_TEST_USER");
    ASSERT_NE(nullptr, other);
    fs::create_directories(root + "/tmp");
    ASSERT_EQ(0, chmod((root + "/tmp").c_str(), 01777));
    // Another user made the download folder's name first, open to everyone.
    const std::string usual = KQWIDataHelper::getDownloadFolder();
    ASSERT_EQ(0, runProgram({"mkdir", "-m", "0777", usual}, other).status);

    // Downloads still work, in a fresh folder of this user's own, and the helper installs from
    // there as root.
    std::string error;
    const std::vector<uint8_t> package = samplePackage("Squatted.component", error);
    ASSERT_FALSE(package.empty()) << error;
    KQDownloadFile file;
    std::string path;
    ASSERT_TRUE(file.open("(0).ovpackage") && file.write(package.data(), package.size()) && file.keep(path));
    const std::string fresh = KQWIDataHelper::getDownloadFolder();
    EXPECT_NE(usual, fresh);
    EXPECT_EQ(fresh + "/(0).ovpackage", path);
    const std::string target = root + "/target";
    fs::create_directories(target);
    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(ready(connection)) << log();
    ASSERT_TRUE(waitFor([&connection] { return connection.rightsRepaired.load(); }, 20)) << log();
    EXPECT_TRUE(connection.installPackageSync(path, "Squatted", target, 0, 0)) << connection.errorDetail;
    EXPECT_TRUE(fs::exists(target + "/Squatted.component/Info.plist"));

    // Closing removes the fresh folder; the other user's stays as it was, empty.
    KQWIDataHelper::deleteTempFiles();
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(fs::is_directory(usual));
    EXPECT_TRUE(fs::is_empty(usual));
}

TEST_F(HelperClientTest, RefusedInstallationKeepsTheHelpersTexts)
{
    std::string error;
    const std::string packagePath = root + "/refused.ovpackage";
    writeBytes(packagePath, samplePackage("Refused.component", error));
    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(ready(connection)) << log();
    // The helper admits only the caller's own home folder.
    connection.homeDir = root + "/elsewhere";
    EXPECT_FALSE(connection.installPackageSync(packagePath, "Refused", root + "/target", 0, 0));
    EXPECT_EQ("Installation of package Refused failed.", connection.errorMessage);
    EXPECT_EQ("Installation refused: The user and home folder must be the caller's own.", connection.errorDetail);
    EXPECT_NE(std::string::npos, log().find("ERROR installPackageSync(): call returned with error!"));
    // The request state must return to 1 after a refusal too, since a state left at 2 is what
    // another caller sees while the helper is at work.
    EXPECT_EQ(1, connection.requestState);
    EXPECT_EQ(2, connection.installResult);
}

TEST_F(HelperClientTest, SilentHelperTimesOutThenTheStartUpReplacesIt)
{
    installFake("silent");
    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(waitFor([this] { return log().find("Timout(ms) = 10000") != std::string::npos; }, 30)) << log();
    EXPECT_NE(std::string::npos,
              log().find("ERROR checkCorrectVersionRunning(): Helper Tool not responding. Timout(ms) = 10000"));
    // The time-out closed the connection; the unanswered request's late end changes nothing, and
    // the start-up thread goes on to install the real helper. Its texts are read once it says
    // it is ready: the log file is no hand-over between threads.
    ASSERT_TRUE(ready(connection)) << log();
    EXPECT_EQ("Error: Cannot find OV-Kitloom daemon.", connection.errorMessage);
    EXPECT_EQ("(DaemonTimeoutError 2)", connection.errorDetail);
    EXPECT_EQ(4, connection.helperStatus);
    EXPECT_EQ(readText(bundleHelper()), readText(installedHelper()));
    // Closing ended the unanswered call with an error, which belonged to the timed-out request.
    EXPECT_EQ(std::string::npos, log().find("checkCorrectVersionRunning(): remoteObjectProxyWithErrorHandler failed!"));
}

TEST_F(HelperClientTest, ASecondCallerIsToldTheHelperIsBusy)
{
    installFake("slow 3000");
    std::string error;
    const std::string packagePath = root + "/slow.ovpackage";
    writeBytes(packagePath, samplePackage("Slow.component", error));
    KQWIInstallationHelperConnection connection;
    ASSERT_TRUE(ready(connection)) << log();
    ASSERT_TRUE(waitFor([&connection] { return connection.rightsRepaired.load(); }, 20)) << log();

    std::atomic<bool> installed{false};
    std::thread worker([&] { installed = connection.installPackageSync(packagePath, "Slow", "", 0, 0); });
    ASSERT_TRUE(waitFor([&connection] { return connection.requestState == 2; }, 5));
    EXPECT_EQ(KQWIInstallationHelperConnection::HelperBusy, connection.ensureConnectionAvailable());
    EXPECT_EQ("Error: OV-InstallationHelper daemon busy.", connection.errorMessage);
    EXPECT_EQ("(DaemonConnectionError 3)", connection.errorDetail);
    EXPECT_NE(std::string::npos, log().find("ERROR ensureConnectionAvailable(): helper tool busy!"));
    worker.join();
    EXPECT_TRUE(installed);
    EXPECT_EQ(KQWIInstallationHelperConnection::HelperAvailable, connection.ensureConnectionAvailable());
    // The exchange makes sure of the connection first, then waits for the helper's answer.
    EXPECT_TRUE(connection.exchangeAppSync(packagePath, "Slow.app", "slow_old.app", root + "/Applications/"));
    EXPECT_EQ(1, connection.exchangeResult);
    EXPECT_NE(std::string::npos, log().find("INFO Exchange App"));
}

namespace {

// Creates the missing folders of the target and overwrites an older copy, so the broken bundle can
// be put together again in a used sandbox.
void copyFile(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A copy of this program's bundle at `contents` (a bundle's Contents folder) with `helper` as
// the helper it carries; the copy of this program.
std::string copyOfThisBundle(const std::string& contents, const std::string& helper)
{
    const fs::path own = fs::path(executablePath()).parent_path().parent_path();
    const std::string program = contents + "/MacOS/" + fs::path(executablePath()).filename().string();
    copyFile(executablePath(), program);
    copyFile(own.string() + "/Info.plist", contents + "/Info.plist");
    copyFile(helper, contents + "/Library/LaunchServices/" + label);
    copyFile(own.string() + "/Library/Executables/OV-InstallationHelperRemover",
             contents + "/Library/Executables/OV-InstallationHelperRemover");
    for (const auto& command : fs::directory_iterator(own.string() + "/Library/Commands"))
        copyFile(command.path().string(), contents + "/Library/Commands/" + command.path().filename().string());
    fs::permissions(program, fs::perms(0755));
    return program;
}

// The part of the ladder test that runs in the copy of this program inside the broken bundle.
void runLadderInBrokenBundle(const std::function<std::string()>& log)
{
    KQWIInstallationHelperConnection connection;
    const std::string last = "ERROR ensureConnectionAvailable(): cannot reinstall helper, even with removal tool!";
    ASSERT_TRUE(waitFor([&] { return log().find(last) != std::string::npos; }, 120)) << log();
    EXPECT_FALSE(connection.helperReady);
    // An installation without a helper keeps the set-up's texts for the failure page. It waits
    // for the start-up thread first, so the texts are read after that thread wrote them.
    EXPECT_FALSE(connection.installPackageSync("/nonexistent.ovpackage", "Demo", "", 0, 0));
    EXPECT_EQ("Error: Cannot install OV-InstallationHelper daemon. (DaemonInstallationError 1)",
              connection.errorMessage);
    EXPECT_EQ("Please remove \"/Library/PrivilegedHelperTools/com.orvanta.ov-installationhelper\" manually from your "
              "system and restart the Kitloom.",
              connection.errorDetail);
    const std::string text = log();
    for (const char* line : {"INFO SMJobBless returned with error",
                             "INFO Cannot connect and or not correct version installed: reinstall helper",
                             "INFO Cannot re- install helper: remove helper via removal tool",
                             "INFO Call external helper tool removal process",
                             "ERROR installInstallationHelper(): Cannot install helper tool!"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(std::string::npos, text.find(line));
    }
}

} // namespace

TEST_F(HelperClientTest, RemoverRunsWhenTheHelperCannotBeInstalled)
{
    if (std::getenv(ladderChild) != nullptr) {
        runLadderInBrokenBundle([this] { return log(); });
        return;
    }
    // An outdated helper is installed, and the bundle's own helper cannot be: SMJobBless refuses
    // a helper without its embedded lists, so the ladder ends with the remover.
    installFake("version 0.9.0.1");
    const std::string program = copyOfThisBundle(root + "/Applications/Broken.app/Contents", OV_TEST_FAKE_HELPER);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(ladderChild, "1", 1);
        const std::string filter = "--gtest_filter=HelperClientTest.RemoverRunsWhenTheHelperCannotBeInstalled";
        execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << log();
    // The remover took the outdated helper away.
    EXPECT_NE(std::string::npos, log().find("INFO Call external helper tool removal process"));
    EXPECT_FALSE(fs::exists(installedHelper()));
}

namespace {

const char* const pkexecChild = "KQ_PKEXEC_CHILD";

// Lets every user of this private namespace run programs through pkexec without being asked,
// as if an administrator had approved; only the sandbox's copy of pkexec's action changes.
bool approvePkexec(const std::string& root)
{
    const std::string path = root + "/usr/share/polkit-1/actions/org.freedesktop.policykit.policy";
    std::string policy = readText(path);
    const size_t start = policy.find("<action id=\"org.freedesktop.policykit.exec\">");
    const size_t end = policy.find("</action>", start);
    if (start == std::string::npos || end == std::string::npos)
        return false;
    for (const char* element : {"allow_any", "allow_inactive", "allow_active"}) {
        const std::string open = std::string("<") + element + ">";
        const size_t value = policy.find(open, start);
        const size_t close = policy.find("</", value);
        if (value == std::string::npos || value > end || close == std::string::npos)
            return false;
        policy.replace(value + open.size(), close - value - open.size(), "yes");
    }
    std::ofstream(path + ".new") << policy;
    fs::rename(path + ".new", path);
    return waitFor(
        [] {
            const ProgramRun listing =
                runProgram({"/usr/bin/pkaction", "--action-id", "org.freedesktop.policykit.exec", "--verbose"});
            return listing.output.find("implicit any:      yes") != std::string::npos;
        },
        10);
}

} // namespace

TEST_F(HelperClientTest, RemoverThroughPkexecStaysInsideTheSystemRoot)
{
    if (std::getenv(pkexecChild) != nullptr) {
        EXPECT_EQ(0, KQWIInstallationHelperConnection::removeInstallationHelper());
        return;
    }
    const char* user = std::getenv("OV_TEST_USER");
    ASSERT_NE(nullptr, user);
    ASSERT_TRUE(LaunchDaemonJob::install(bundleHelper(), label, readText(OV_TEST_LAUNCHD_PLIST)));
    ASSERT_TRUE(fs::exists(installedHelper()));
    ASSERT_TRUE(approvePkexec(root));
    // An ordinary user's application runs the remover: through pkexec, which clears the
    // environment.
    const std::string program = copyOfThisBundle(root + "/Applications/User.app/Contents", bundleHelper());
    const ProgramRun run = runProgram({"/usr/bin/env", std::string(pkexecChild) + "=1", program,
                                       "--gtest_filter=HelperClientTest.RemoverThroughPkexecStaysInsideTheSystemRoot"},
                                      user);
    ASSERT_NE(-1, run.status) << run.output;
    EXPECT_EQ(0, run.status) << run.output;
    // The remover worked on the sandbox, not on the machine's own folders.
    EXPECT_FALSE(fs::exists(installedHelper()));
    EXPECT_FALSE(fs::exists(root + "/Library/LaunchDaemons/" + label + ".plist"));
}

TEST_F(HelperClientTest, CatalogueObjectOwnsAReadyHelperClient)
{
    auto* data = new WebInstallerData(nullptr, nullptr);
    ASSERT_NE(nullptr, data->helperConnection);
    EXPECT_EQ(0, data->installationType);
    EXPECT_EQ(0, data->savedInstallationType);
    EXPECT_EQ(0, data->destinationPlatform);
    EXPECT_FALSE(data->cancelQuery);
    EXPECT_TRUE(ready(*data->helperConnection)) << log();

    data->installationType = 1;
    // Logging out during a running query must not save the type, so the saved value stays 0; the
    // second call, made after the query has ended, saves 1.
    data->metadataQueryRunning = true;
    data->onLogOut();
    EXPECT_EQ(0, data->savedInstallationType);
    data->metadataQueryRunning = false;
    data->onLogOut();
    EXPECT_EQ(1, data->savedInstallationType);

    // A reader never waits: while a worker holds the lock it keeps its old value.
    data->setProgress(0.3f);
    float shown = 0.0f;
    // The read is tried on a second thread, because a thread must not try a plain mutex that it
    // already holds.
    data->progressMutex.lock();
    std::thread reader([&] { EXPECT_FALSE(data->tryGetProgress(shown)); });
    reader.join();
    data->progressMutex.unlock();
    EXPECT_EQ(0.0f, shown);
    EXPECT_TRUE(data->tryGetProgress(shown));
    EXPECT_EQ(0.3f, shown);

    // "Cancel scan" before the scan started has no effect: the scan clears the word first.
    data->requestScanCancel();
    data->clearScanCancel();
    EXPECT_FALSE(data->scanCancelRequested());
    // This request comes after the clearing and therefore stays set.
    data->requestScanCancel();
    EXPECT_TRUE(data->scanCancelRequested());

    // The destructor closes the connection, so the object must be gone before the log is searched
    // for that line.
    delete data;
    EXPECT_NE(std::string::npos, log().find("INFO Close connection"));
}

TEST_F(HelperClientTest, DeletingDuringStartUpEndsItsThread)
{
    // Deleted at once, long before the start-up thread's first wait of 2 s can end: the
    // destructor cuts its waits short and waits for it, so it never gets to the installation.
    auto* connection = new KQWIInstallationHelperConnection;
    delete connection;
    const std::string text = log();
    EXPECT_NE(std::string::npos, text.find("INFO Connect to Installation Helper"));
    EXPECT_EQ(std::string::npos, text.find("SMJobBless"));
}
