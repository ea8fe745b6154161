// Runs inside tests/support/system-bus.sh: OV_SYSTEM_ROOT is the sandbox whose bus folders the
// private dbus-daemon reads, polkitd decides, and OV_TEST_USER is an ordinary user.
#include "tests/support/FileText.h"
#include "tests/support/ProgramRun.h"
#include "tools/package/KQPackageWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed on unchanged to the started programs, so they see the same system root and bus address as
// this one.
extern char** environ;

namespace fs = std::filesystem;

// Bus name, file name of the installed helper and prefix of its rights, so most of the paths
// checked below contain it.
static const std::string kLabel = "com.orvanta.ov-installationhelper";
static const std::string kVersionReply = "reply version 1.4.0.23724";

static bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

static size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A program that runs while the test goes on; its standard output is read as it comes.
class BackgroundProgram
{
public:
    BackgroundProgram(std::vector<std::string> arguments, const std::string& user)
    {
        arguments.insert(arguments.begin(),
                         {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            child = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        output = pipeFds[0];
    }

    ~BackgroundProgram()
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    // Reads until `count` occurrences of `text` were printed or the output ended; false after
    // `seconds`.
    bool waitFor(const std::string& text, size_t count, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (occurrences(printed, text) < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }

    // Everything printed so far, without waiting.
    const std::string& readAvailable()
    {
        while (readSome(0)) {
        }
        return printed;
    }

    // Waits for the program's end; everything it printed.
    const std::string& finish()
    {
        while (waitFor("\n", occurrences(printed, "\n") + 1, 60)) {
        }
        if (child > 0)
            waitpid(child, nullptr, 0);
        child = 0;
        return printed;
    }

    const std::string& text() const { return printed; }

private:
    pid_t child = 0;
    int output = -1;
    std::string printed;

    // False when nothing came within `milliseconds` or the output ended.
    bool readSome(int milliseconds)
    {
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        printed.append(buffer, static_cast<size_t>(got));
        return true;
    }
};

// Creates the folders on the way and closes the file at the end of the statement, so programs
// started afterwards read all of it.
static void writeText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

static void copyExecutable(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Everyone may read and run the copy, since some tests start the client or the remover as the
    // ordinary user.
    fs::permissions(to, fs::perms(0755));
}

static std::string infoPlist(const std::string& identifier)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>CFBundleIdentifier</key><string>"
           + identifier + "</string>\n</dict>\n</plist>\n";
}

class HelperIntegration : public ::testing::Test
{
protected:
    std::string root;
    std::string testUser;
    std::string appFolder; // "<root>/Applications/", with its final slash
    std::string bundle;    // appFolder + "OV-Kitloom.app"
    std::string client;    // the test client inside the bundle
    std::string rootHome;  // root's home below the system root

    void SetUp() override
    {
        const char* sandbox = std::getenv("OV_SYSTEM_ROOT");
        const char* user = std::getenv("OV_TEST_USER");
        if (sandbox == nullptr || user == nullptr || geteuid() != 0)
            GTEST_SKIP() << "needs tests/support/system-bus.sh as root";
        root = sandbox;
        testUser = user;
        // Cases share the sandbox when they run in one process: start from a clean one. The
        // sandbox's etc holds the bus's polkit rule and stays.
        for (const char* folder : {"/Applications", "/Library/Audio", "/Other", "/outside", "/root", "/tmp", "/Users",
                                   "/flood", "/their-root", "/open-root", "/package-folder", "/package-fifo"})
            fs::remove_all(root + folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().filename() != "bus.conf" && entry.path().extension() != ".log")
                fs::remove(entry.path());
        }
        appFolder = root + "/Applications/";
        bundle = appFolder + "OV-Kitloom.app";
        client = makeBundle(bundle, OV_TEST_BUNDLE_IDENTIFIER);
        rootHome = root + "/root";
        fs::create_directories(rootHome);

        const ProgramRun bless = runProgram({client, "bless"});
        ASSERT_TRUE(contains(bless.output, "blessed")) << bless.output;
        const ProgramRun rights = runProgram({client, "setup-rights"});
        ASSERT_TRUE(contains(rights.output, "done")) << rights.output;
        ASSERT_TRUE(waitForRight(kLabel + ".installPackageWithReply"));
        ASSERT_TRUE(waitForRight(kLabel + ".exchangeAppWithReply"));
        ASSERT_TRUE(waitForRight(kLabel + ".repairUserDataRights"));
    }

    // A bundle holding the client, the helper, the remover and the command stand-ins.
    static std::string makeBundle(const std::string& path, const std::string& identifier)
    {
        const std::string contents = path + "/Contents";
        writeText(contents + "/Info.plist", infoPlist(identifier));
        copyExecutable(OV_TEST_CLIENT, contents + "/MacOS/helper_test_client");
        copyExecutable(OV_TEST_HELPER, contents + "/Library/LaunchServices/" + kLabel);
        copyExecutable(OV_TEST_REMOVER, contents + "/Library/Executables/OV-InstallationHelperRemover");
        for (const char* command : {"launchctl", "security", "rm"})
            copyExecutable(std::string(OV_TEST_COMMANDS) + "/" + command, contents + "/Library/Commands/" + command);
        return contents + "/MacOS/helper_test_client";
    }

    // polkitd picks up new actions from its folder a moment after they are written.
    static bool waitForRight(const std::string& right)
    {
        // pkaction ends with 0 only for an action that polkitd knows. With 100 tries and 50 ms
        // between them this waits for 5 seconds or more before it gives up.
        for (int i = 0; i < 100; ++i) {
            if (runProgram({"/usr/bin/pkaction", "--action-id", right}).status == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string userHome(const std::string& user) const
    {
        const passwd* entry = getpwnam(user.c_str());
        // Places the home from the user database below the system root, so /home/x becomes
        // <root>/home/x. An unknown user gives an empty string.
        return entry != nullptr ? root + entry->pw_dir : std::string();
    }

    // A package of location 1 (AU) with a bundle folder, a file and a post-install script that
    // records its arguments.
    std::string writePackage(const std::string& name, const std::string& preScript = "")
    {
        KQPackageWriter writer;
        writer.location = 1;
        if (!preScript.empty())
            writer.addPreInstallScript("pre.sh", preScript);
        writer.addDirectory("Foo.component", 0755);
        writer.addDirectory("Foo.component/Contents", 0755);
        writer.addFile("Foo.component/Contents/Info.plist", std::string("plist of foo"), 0644);
        // The record is written to post-<name>.txt only when the installer gets as far as this
        // script, so the file also shows whether an installation reached its end.
        writer.addPostInstallScript("post.sh", "echo \"$@\" > \"" + root + "/post-" + name + ".txt\"\n");
        std::string error;
        const std::string path = root + "/" + name + ".ovpackage";
        EXPECT_TRUE(writer.write(path, error)) << error;
        // Readable by everyone, so a refused ordinary user cannot have failed on the mode of the
        // package file.
        fs::permissions(path, fs::perms(0644));
        return path;
    }

    // Location 1 of the package leads here when no root path is given. SetUp removes the folder
    // above it, so its mere existence tells that something was installed.
    std::string auRoot() const { return root + "/Library/Audio/Plug-Ins/Components"; }

    // Four more ordinary users who play other local users, and the ordinary user whom a polkit
    // rule approves as an administrator would (tests/support/system-bus.sh).
    static std::vector<std::string> attackers()
    {
        std::vector<std::string> names;
        const char* list = std::getenv("OV_TEST_ATTACKERS");
        std::istringstream words(list != nullptr ? list : "");
        for (std::string name; words >> name;)
            names.push_back(name);
        return names;
    }
    static std::string approvedUser()
    {
        const char* name = std::getenv("OV_APPROVED_USER");
        return name != nullptr ? name : "";
    }

    // An update package of the application bundle (location 6, as the self-update's).
    std::string writeUpdate(const std::string& name)
    {
        KQPackageWriter writer;
        writer.location = 6;
        writer.addDirectory("OV-Kitloom.app", 0755);
        writer.addDirectory("OV-Kitloom.app/Contents", 0755);
        writer.addFile("OV-Kitloom.app/Contents/Version.txt", std::string("new"), 0644);
        std::string error;
        const std::string path = root + "/" + name + ".ovpackage";
        EXPECT_TRUE(writer.write(path, error)) << error;
        fs::permissions(path, fs::perms(0644));
        return path;
    }
};

static uid_t ownerOf(const std::string& path)
{
    struct stat info
    {};
    return lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

static uid_t uidOf(const std::string& user)
{
    const passwd* entry = getpwnam(user.c_str());
    return entry != nullptr ? entry->pw_uid : static_cast<uid_t>(-1);
}

static void giveTree(const std::string& path, const std::string& user)
{
    ASSERT_EQ(0, runProgram({"chown", "-R", user + ":" + user, path}).status) << path;
}

TEST_F(HelperIntegration, VersionNeedsNoAuthorization)
{
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
    // An ordinary user's copy of the same client is admitted too; the version needs no right.
    EXPECT_TRUE(contains(runProgram({client, "version"}, testUser).output, kVersionReply));
}

TEST_F(HelperIntegration, AuthorizedCallerInstallsPackage)
{
    const std::string package = writePackage("a");
    // The arguments are package, root path, size, offset, user and home. The empty root path
    // leaves the target to the package's location, and size 0 with offset 0 takes the whole file.
    const ProgramRun run = runProgram({client, "install", package, "", "0", "0", "root", rootHome});
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    EXPECT_EQ("plist of foo", readText(auRoot() + "/Foo.component/Contents/Info.plist"));
    // The scripts get the checked user, the product name and the home.
    EXPECT_EQ("root Foo " + rootHome + "\n", readText(root + "/post-a.txt"));
}

TEST_F(HelperIntegration, InstallOfBundleMemberReadsExactRange)
{
    const std::string package = writePackage("b");
    const std::string image = readText(package);
    const std::string bundleFile = root + "/member.ovbundle";
    // The prefix has 11 characters, which is the offset passed below. The trailer makes the file
    // longer than offset plus size, so reading on to the end would give a different image.
    writeText(bundleFile, "HEADERBYTES" + image + "TRAILER");
    const std::string size = std::to_string(image.size());
    ProgramRun run = runProgram({client, "install", bundleFile, "", size, "11", "root", rootHome});
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    // A range past the end of the file reads nothing, and the installer refuses the empty image.
    run = runProgram({client, "install", bundleFile, "", size, "100", "root", rootHome});
    EXPECT_TRUE(contains(run.output, "reply error com.orvanta.ov-installationhelper -1")) << run.output;
}

TEST_F(HelperIntegration, OrdinaryUserIsRefusedByPolkitAndNothingIsWritten)
{
    const std::string package = writePackage("c");
    const ProgramRun run =
        runProgram({client, "install", package, "", "0", "0", testUser, userHome(testUser)}, testUser);
    EXPECT_TRUE(contains(run.output, "reply error NSOSStatusErrorDomain -6000")) << run.output;
    EXPECT_FALSE(fs::exists(auRoot()));
    EXPECT_FALSE(fs::exists(root + "/post-c.txt"));
}

TEST_F(HelperIntegration, AuthorizationOfWrongLengthGivesParamError)
{
    const std::string package = writePackage("d");
    // An external form has 32 bytes, so these are one too few, one too many and none.
    for (const char* choice : {"size:31", "size:33", "size:0"}) {
        SCOPED_TRACE(choice);
        const ProgramRun run = runProgram({client, "install", package, "", "0", "0", "root", rootHome, choice});
        // The space and bar behind the number keep a longer one, such as -500, from matching.
        EXPECT_TRUE(contains(run.output, "reply error NSOSStatusErrorDomain -50 |")) << run.output;
    }
    EXPECT_FALSE(fs::exists(auRoot()));
}

TEST_F(HelperIntegration, ExternalFormOfAnotherProcessIsRefused)
{
    // The other process prints its form and waits on its standard input until we close it.
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(fromChild));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // If the child kept a copy of the write end of its own input, closing ours would never give it
    // the end it waits for.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string program = client;
    std::string command = "external-form";
    char* argv[] = {program.data(), command.data(), nullptr};
    pid_t other = 0;
    ASSERT_EQ(0, posix_spawn(&other, argv[0], &actions, nullptr, argv, environ));
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // Once our copy is closed, the read loop below also ends if the child dies before it has
    // printed its line.
    close(fromChild[1]);
    std::string form;
    char c = 0;
    // Stops at the line break and not at the end of the output, because the other process keeps
    // its output open while it waits.
    while (read(fromChild[0], &c, 1) == 1 && c != '\n')
        form += c;
    close(fromChild[0]);
    // These are 32 bytes with two hexadecimal digits each.
    ASSERT_EQ(64u, form.size());

    const std::string package = writePackage("e");
    // The process that made the form is still alive here, so the refusal is due to the form
    // belonging to someone else and not to its owner having ended.
    const ProgramRun run = runProgram({client, "install", package, "", "0", "0", "root", rootHome, "hex:" + form});
    // Ends the other process by closing its input; doing this before the installation would test a
    // different case.
    close(toChild[1]);
    waitpid(other, nullptr, 0);
    EXPECT_TRUE(contains(run.output, "reply error NSOSStatusErrorDomain -60002")) << run.output;
    EXPECT_FALSE(fs::exists(auRoot()));
}

TEST_F(HelperIntegration, ClientWithOtherExecutableGetsNoConnection)
{
    const std::string tampered = bundle + "/Contents/MacOS/tampered_client";
    copyExecutable(OV_TEST_CLIENT, tampered);
    // One zero byte at the end leaves the program able to run but gives it another SHA-256, and
    // the helper admits executables by that digest.
    std::ofstream(tampered, std::ios::app) << '\0';
    const ProgramRun run = runProgram({tampered, "version"});
    EXPECT_TRUE(contains(run.output, "invalidated")) << run.output;
    // No answer of either kind may appear, neither a version nor an error, since the connection
    // ends before a method is reached.
    EXPECT_FALSE(contains(run.output, "reply")) << run.output;
}

TEST_F(HelperIntegration, UserNameOtherThanCallersIsRefused)
{
    const std::string package = writePackage("f");
    // The test user exists and the home is his, but the caller is root, so the request fails only
    // because it names someone else.
    ProgramRun run = runProgram({client, "install", package, "", "0", "0", testUser, userHome(testUser)});
    EXPECT_TRUE(contains(run.output, "reply error com.orvanta.ov-installationhelper -1 Installation refused"))
        << run.output;
    // The home folder must be the named user's own.
    run = runProgram({client, "install", package, "", "0", "0", "root", root + "/tmp"});
    EXPECT_TRUE(contains(run.output, "Installation refused")) << run.output;
    EXPECT_FALSE(fs::exists(auRoot()));
}

TEST_F(HelperIntegration, TwoInstallsAtOnceRunOneAfterTheOther)
{
    const std::string log = root + "/order.log";
    // The pause of a second between the two lines gives an overlapping installation time to write
    // in between, which would show as start, start, end, end.
    const std::string script = "echo start >> \"" + log + "\"; sleep 1; echo end >> \"" + log + "\"\n";
    const std::string first = writePackage("g1", script);
    const std::string second = writePackage("g2", script);
    // Each thread writes its own element and both are joined before the results are read, so no
    // lock is needed.
    ProgramRun runs[2];
    std::thread a([&] { runs[0] = runProgram({client, "install", first, "", "0", "0", "root", rootHome}); });
    std::thread b([&] { runs[1] = runProgram({client, "install", second, "", "0", "0", "root", rootHome}); });
    a.join();
    b.join();
    EXPECT_TRUE(contains(runs[0].output, "reply nil")) << runs[0].output;
    EXPECT_TRUE(contains(runs[1].output, "reply nil")) << runs[1].output;
    // The text is the same whichever installation goes first, so the test does not depend on the
    // order of the threads.
    EXPECT_EQ("start\nend\nstart\nend\n", readText(log));
}

TEST_F(HelperIntegration, ExchangeWithBadPackageFailsAndGivesNothingAway)
{
    const std::string marker = bundle + "/Contents/Resources/owned-by-nobody";
    writeText(marker, "x");
    ASSERT_EQ(0, chown(marker.c_str(), 65534, 65534));
    writeText(root + "/bad.ovpackage", "not a package");
    const ProgramRun run = runProgram(
        {client, "exchange", root + "/bad.ovpackage", "OV-Kitloom.app", "ov-kitloom_old.app", appFolder, "root"});
    EXPECT_TRUE(contains(run.output, "reply error com.orvanta.ov-installationhelper -1 App exchanging failed|\n"))
        << run.output;
    // The rename is not undone; only a successful exchange gives its bundles to the caller.
    struct stat info
    {};
    ASSERT_EQ(0, stat((appFolder + "ov-kitloom_old.app/Contents/Resources/owned-by-nobody").c_str(), &info));
    EXPECT_EQ(65534u, info.st_uid);
}

TEST_F(HelperIntegration, ExchangeInstallsUpdateAndRefusesForeignBundle)
{
    const std::string update = writeUpdate("update");
    ASSERT_FALSE(HasFailure());

    const std::string other = root + "/Other/";
    fs::create_directories(other + "Some.app");
    ProgramRun run = runProgram({client, "exchange", update, "Some.app", "Some_old.app", other, "root"});
    EXPECT_TRUE(contains(run.output, "App exchanging failed")) << run.output;
    EXPECT_TRUE(fs::exists(other + "Some.app"));

    // The old name is the one the helper derives, no other.
    run = runProgram({client, "exchange", update, "OV-Kitloom.app", "OV-Kitloom_old.app", appFolder, "root"});
    EXPECT_TRUE(contains(run.output, "App exchanging failed")) << run.output;
    EXPECT_FALSE(fs::exists(appFolder + "OV-Kitloom_old.app"));
    run = runProgram({client, "exchange", update, "OV-Kitloom.app", "ov-kitloom_old.app", appFolder, "root"});
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    EXPECT_EQ("new", readText(bundle + "/Contents/Version.txt"));
    EXPECT_TRUE(fs::exists(appFolder + "ov-kitloom_old.app/Contents/MacOS/helper_test_client"));
}

TEST_F(HelperIntegration, RepairGivesDataToUserAndRemovesOldBundle)
{
    const std::string cache = rootHome + "/Library/Application Support/Orvanta Kitloom/";
    const std::string state = rootHome + "/Library/Saved Application State/com.orvanta.plugins.OVKitloom.savedState/";
    writeText(cache + "ov.info", "x");
    writeText(state + "window", "x");
    ASSERT_EQ(0, chown((cache + "ov.info").c_str(), 65534, 65534));
    ASSERT_EQ(0, chown((state + "window").c_str(), 65534, 65534));
    fs::create_directories(appFolder + "Unrelated.app");

    // No old bundle yet: nothing is removed.
    ProgramRun run = runProgram({client, "repair", cache, state, appFolder, "ov-kitloom_old.app", "root"});
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    EXPECT_TRUE(fs::exists(appFolder + "Unrelated.app"));
    // Another old name than the derived one is refused.
    fs::create_directories(appFolder + "Unrelated_old.app");
    run = runProgram({client, "repair", cache, state, appFolder, "unrelated_old.app", "root"});
    EXPECT_TRUE(contains(run.output, "Repair refused")) << run.output;
    EXPECT_TRUE(fs::exists(appFolder + "Unrelated_old.app"));

    fs::create_directories(appFolder + "OV-Kitloom_old.app/Contents");
    run = runProgram({client, "repair", cache, state, appFolder, "ov-kitloom_old.app", "root"});
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    EXPECT_FALSE(fs::exists(appFolder + "OV-Kitloom_old.app"));
    struct stat info
    {};
    ASSERT_EQ(0, stat((cache + "ov.info").c_str(), &info));
    EXPECT_EQ(0u, info.st_uid);
    ASSERT_EQ(0, stat((state + "window").c_str(), &info));
    EXPECT_EQ(0u, info.st_uid);
}

TEST_F(HelperIntegration, RepairRefusesPathsOutsideCallersHomeAndBundle)
{
    const std::string cache = rootHome + "/Library/Application Support/Orvanta Kitloom/";
    const std::string outside = root + "/outside/";
    writeText(outside + "passwd", "x");
    ASSERT_EQ(0, chown((outside + "passwd").c_str(), 65534, 65534));
    struct Case
    {
        const char* what;
        std::string dataCache;
        std::string appPath;
    };
    const Case cases[] = {
        {"data outside the home", outside, appFolder},
        {"escape by ..", rootHome + "/../outside/", appFolder},
        {"foreign application folder", cache, root + "/outside/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = runProgram({client, "repair", c.dataCache, cache, c.appPath, "", "root"});
        EXPECT_TRUE(contains(run.output, "Repair refused")) << run.output;
    }
    struct stat info
    {};
    ASSERT_EQ(0, stat((outside + "passwd").c_str(), &info));
    EXPECT_EQ(65534u, info.st_uid);
}

TEST_F(HelperIntegration, RemoverRunTwiceTakesHelperAway)
{
    const std::string remover = bundle + "/Contents/Library/Executables/OV-InstallationHelperRemover";
    // Makes sure that the helper answers beforehand, or its silence after the removal would prove
    // nothing.
    ASSERT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
    // Without administrator rights every removal fails, and the tool still ends with 0.
    const ProgramRun unprivileged = runProgram({remover}, testUser);
    // The exit status does not tell whether anything was removed, so the checks below look at the
    // file and ask the helper itself.
    EXPECT_EQ(0, unprivileged.status);
    EXPECT_TRUE(fs::exists(root + "/Library/PrivilegedHelperTools/" + kLabel));
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
    const ProgramRun first = runProgram({remover});
    const ProgramRun second = runProgram({remover});
    EXPECT_EQ(0, first.status);
    EXPECT_EQ(0, second.status);
    // The second run finds nothing left to remove and must still print the same text as the first.
    EXPECT_EQ(first.output, second.output);
    EXPECT_TRUE(contains(first.output, "...OV-InstallationHelperRemoval done.\n"));
    // Checks what an installation leaves in four places: the program, the launchd list, the bus
    // service file and one of the polkit policies.
    EXPECT_FALSE(fs::exists(root + "/Library/PrivilegedHelperTools/" + kLabel));
    EXPECT_FALSE(fs::exists(root + "/Library/LaunchDaemons/" + kLabel + ".plist"));
    EXPECT_FALSE(fs::exists(root + "/usr/share/dbus-1/system-services/" + kLabel + ".service"));
    EXPECT_FALSE(fs::exists(root + "/usr/share/polkit-1/actions/" + kLabel + ".installPackageWithReply.policy"));
    // The job is gone: nothing answers any more.
    EXPECT_FALSE(contains(runProgram({client, "version"}).output, "reply"));
    // Installed again, it answers again.
    EXPECT_TRUE(contains(runProgram({client, "bless"}).output, "blessed"));
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
}

TEST_F(HelperIntegration, BlessRefusesHelperThatDoesNotNameTheApplication)
{
    // The helper inside is the same as in the real bundle, so only the identifier of the
    // application can lead to the refusal.
    const std::string foreign = makeBundle(root + "/Applications/Foreign.app", "com.example.other");
    const ProgramRun run = runProgram({foreign, "bless"});
    EXPECT_TRUE(contains(run.output, "refused")) << run.output;
    // A program of the right bundle whose executable the requirement does not list.
    const std::string tampered = bundle + "/Contents/MacOS/tampered_client";
    copyExecutable(OV_TEST_CLIENT, tampered);
    // The added byte changes the digest while bundle and identifier stay right, so this covers the
    // other half of the requirement.
    std::ofstream(tampered, std::ios::app) << '\0';
    EXPECT_TRUE(contains(runProgram({tampered, "bless"}).output, "refused"));
    // As an ordinary user the installation needs an administrator, whom polkit cannot ask here.
    const ProgramRun user = runProgram({client, "bless"}, testUser);
    EXPECT_TRUE(contains(user.output, "refused")) << user.output;
}

TEST_F(HelperIntegration, RightsSetupRefusedForOrdinaryUserEndsQuietly)
{
    const std::string right = root + "/usr/share/polkit-1/actions/" + kLabel + ".repairUserDataRights.policy";
    // SetUp has created this policy, so it is removed first; whether it comes back tells if a
    // setup run created anything.
    ASSERT_TRUE(fs::remove(right));
    // pkexec finds no administrator to ask: nothing is created, and the program goes on.
    const ProgramRun run = runProgram({client, "setup-rights"}, testUser);
    // "done" means only that the program went on, not that the rights exist, hence the look at the
    // file below.
    EXPECT_TRUE(contains(run.output, "done")) << run.output;
    EXPECT_FALSE(fs::exists(right));
    EXPECT_TRUE(contains(runProgram({client, "setup-rights"}).output, "done"));
    // The same command run as root does create the policy, so the earlier run failed for lack of
    // rights and not for another reason.
    EXPECT_TRUE(fs::exists(right));
}

// The process that owns the helper's bus name, as the bus reports it.
static pid_t helperProcess()
{
    const ProgramRun run =
        runProgram({"/usr/bin/dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + kLabel});
    const size_t at = run.output.find("uint32 ");
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(run.output.substr(at + 7)));
}

TEST_F(HelperIntegration, KilledHelperAndVanishedClientLeaveTheServiceUsable)
{
    const std::string started = root + "/started";
    const std::string slow = writePackage("h", "touch \"" + started + "\"; sleep 2\n");
    auto waitFor = [](const std::string& path) {
        for (int i = 0; i < 200 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return fs::exists(path);
    };

    // The helper dies in the middle of an installation: the caller hears of it, and the next
    // request starts a fresh helper.
    ProgramRun interrupted;
    std::thread installing([&] {
        interrupted = runProgram({client, "install", slow, "", "0", "0", "root", rootHome});
    });
    ASSERT_TRUE(waitFor(started));
    const pid_t helper = helperProcess();
    ASSERT_GT(helper, 0);
    kill(helper, SIGKILL);
    installing.join();
    EXPECT_FALSE(contains(interrupted.output, "reply nil")) << interrupted.output;
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
    EXPECT_NE(helper, helperProcess());

    // A caller that goes away while its command runs: the command ends, the service goes on.
    fs::remove(started);
    pid_t caller = 0;
    std::vector<std::string> arguments = {client, "install", slow, "", "0", "0", "root", rootHome};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ASSERT_EQ(0, posix_spawn(&caller, argv[0], nullptr, nullptr, argv.data(), environ));
    ASSERT_TRUE(waitFor(started));
    kill(caller, SIGKILL);
    waitpid(caller, nullptr, 0);
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
    // The version is answered at once; the command goes on to its end.
    EXPECT_TRUE(waitFor(root + "/post-h.txt"));
}

TEST_F(HelperIntegration, CallerWhoNeverAnswersItsAgentStallsNobodyElse)
{
    // An ordinary user registers an authentication agent for its own process that never
    // answers, then sends more installs at once than a user may have served.
    const std::string theirs = writePackage("unanswered");
    BackgroundProgram stalling({client, "install-unanswered", "12", theirs, "", "0", "0", testUser, userHome(testUser)},
                               testUser);
    ASSERT_TRUE(stalling.waitFor("agent registered", 1, 20)) << stalling.text();
    ASSERT_TRUE(stalling.waitFor("agent asked", 1, 20)) << stalling.text();
    // Past the user's share the calls are refused at once; the others wait for the agent.
    ASSERT_TRUE(stalling.waitFor("proxy-error", 4, 20)) << stalling.text();

    // Meanwhile everybody else is served: a version request, then an installation.
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
    const std::string mine = writePackage("served");
    const ProgramRun run = runProgram({client, "install", mine, "", "0", "0", "root", rootHome});
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    EXPECT_TRUE(fs::exists(root + "/post-served.txt"));
    EXPECT_FALSE(contains(stalling.readAvailable(), "reply")) << stalling.text();

    // The time-out cancels each waiting check through polkit, which ends the agent's
    // dialogues, and refuses it.
    const std::string& output = stalling.finish();
    EXPECT_EQ(8u, occurrences(output, "reply error NSOSStatusErrorDomain -60005 |")) << output;
    EXPECT_EQ(4u, occurrences(output, "proxy-error")) << output;
    EXPECT_TRUE(contains(output, "agent cancelled")) << output;
    EXPECT_FALSE(fs::exists(root + "/post-unanswered.txt"));
}

// The folders that installations of location 7 made below the shared temporary folder.
static std::vector<std::string> freshInstallFolders(const std::string& shared)
{
    std::vector<std::string> folders;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(shared, ignored)) {
        if (entry.path().filename().string().rfind("Orvanta-install-", 0) == 0)
            folders.push_back(entry.path().string());
    }
    return folders;
}

TEST_F(HelperIntegration, EntriesPlantedAtScriptPathsInTheSharedFolderAreNeverRunOrOpened)
{
    // The shared temporary folder: sticky and writable by everyone. Another user has put a
    // FIFO, a script of its own and a link to a file of root's where the package's scripts go.
    const std::string shared = root + "/tmp";
    fs::create_directories(shared);
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    const passwd* other = getpwnam(testUser.c_str());
    ASSERT_NE(nullptr, other);
    const std::string log = root + "/scripts.log";
    const std::string victim = root + "/victim";
    writeText(victim, "root's own");

    const std::string fifo = shared + "/pre-fifo.sh";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    const std::string theirs = shared + "/pre-file.sh";
    writeText(theirs, "echo theirs >> \"" + log + "\"\n");
    const std::string linked = shared + "/post-link.sh";
    fs::create_symlink(victim, linked);
    for (const std::string& planted : {fifo, theirs, linked})
        ASSERT_EQ(0, lchown(planted.c_str(), other->pw_uid, other->pw_gid)) << planted;
    // The other user listens on its FIFO for whatever is written into it.
    const int listening = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(listening, 0);

    KQPackageWriter writer;
    writer.location = 7;
    writer.addPreInstallScript("pre-fifo.sh", "echo \"package fifo $0\" >> \"" + log + "\"\n");
    writer.addPreInstallScript("pre-file.sh", "echo \"package file $0\" >> \"" + log + "\"\n");
    writer.addPostInstallScript("post-link.sh", "echo \"package link $0\" >> \"" + log + "\"\n");
    std::string error;
    const std::string package = root + "/shared.ovpackage";
    ASSERT_TRUE(writer.write(package, error)) << error;
    fs::permissions(package, fs::perms(0644));

    const ProgramRun run = runProgram({client, "install", package, "", "0", "0", "root", rootHome});
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    // The package's scripts ran in a folder of root's own; the planted entries were never on
    // the way, and stay as they were.
    const std::vector<std::string> fresh = freshInstallFolders(shared);
    ASSERT_EQ(1u, fresh.size());
    EXPECT_EQ("package fifo " + fresh[0] + "/pre-fifo.sh\npackage file " + fresh[0] + "/pre-file.sh\npackage link "
                  + fresh[0] + "/post-link.sh\n",
              readText(log));
    char byte = 0;
    EXPECT_LE(read(listening, &byte, 1), 0);
    close(listening);
    EXPECT_EQ("echo theirs >> \"" + log + "\"\n", readText(theirs));
    EXPECT_EQ("root's own", readText(victim));
    for (const std::string& planted : {fifo, theirs, linked}) {
        struct stat info
        {};
        ASSERT_EQ(0, lstat(planted.c_str(), &info)) << planted;
        EXPECT_EQ(other->pw_uid, info.st_uid) << planted;
    }
}

TEST_F(HelperIntegration, ConnectionFloodWithAHugeClientLeavesOthersServed)
{
    const std::vector<std::string> others = attackers();
    const std::string approved = approvedUser();
    ASSERT_FALSE(others.empty());
    ASSERT_FALSE(approved.empty());
    // A sparse copy of the client of 1 GiB costs its user no disk; reading it costs seconds.
    const std::string folder = root + "/flood";
    fs::create_directories(folder);
    const std::string huge = folder + "/helper_test_client";
    copyExecutable(OV_TEST_CLIENT, huge);
    fs::resize_file(huge, uint64_t(1) << 30);
    giveTree(folder, others[0]);
    // More connections than the helper has workers, each replaced as soon as it was answered.
    BackgroundProgram flooding({huge, "flood", "34"}, others[0]);
    ASSERT_TRUE(flooding.waitFor("flooding", 1, 30)) << flooding.text();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
        EXPECT_TRUE(contains(runProgram({client, "version"}, approved).output, kVersionReply));
    }
}

TEST_F(HelperIntegration, FourUsersWhoNeverAnswerTheirAgentsStallNobodyElse)
{
    const std::vector<std::string> others = attackers();
    const std::string approved = approvedUser();
    ASSERT_EQ(4u, others.size());
    ASSERT_FALSE(approved.empty());
    // Each registers an authentication agent for its own process that never answers and sends
    // as many installs as a user may have in flight: together as many as the helper's workers.
    std::vector<std::unique_ptr<BackgroundProgram>> stalling;
    for (const std::string& other : others) {
        const std::string theirs = writePackage("unanswered-" + other);
        stalling.push_back(std::make_unique<BackgroundProgram>(
            std::vector<std::string>{client, "install-unanswered", "8", theirs, "", "0", "0", other, userHome(other)},
            other));
    }
    for (const auto& program : stalling) {
        ASSERT_TRUE(program->waitFor("agent registered", 1, 20)) << program->text();
        ASSERT_TRUE(program->waitFor("agent asked", 8, 30)) << program->text();
    }

    // Meanwhile root and the approved user are served at once.
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));
    const ProgramRun byRoot = runProgram({client, "install", writePackage("by-root"), "", "0", "0", "root", rootHome});
    EXPECT_TRUE(contains(byRoot.output, "reply nil")) << byRoot.output;
    const ProgramRun byApproved = runProgram(
        {client, "install", writePackage("by-approved"), "", "0", "0", approved, userHome(approved)}, approved);
    EXPECT_TRUE(contains(byApproved.output, "reply nil")) << byApproved.output;
    EXPECT_TRUE(fs::exists(root + "/post-by-root.txt"));
    EXPECT_TRUE(fs::exists(root + "/post-by-approved.txt"));

    // Nobody's waiting call was dropped to make room: each is refused at the time-out.
    for (const auto& program : stalling)
        EXPECT_FALSE(contains(program->readAvailable(), "reply")) << program->text();
    for (const auto& program : stalling) {
        const std::string& output = program->finish();
        EXPECT_EQ(8u, occurrences(output, "reply error NSOSStatusErrorDomain -60005 |")) << output;
        EXPECT_EQ(0u, occurrences(output, "proxy-error")) << output;
    }
    for (const std::string& other : others)
        EXPECT_FALSE(fs::exists(root + "/post-unanswered-" + other + ".txt"));
}

TEST_F(HelperIntegration, ReplyCarriesOnlyItsOwnCommandsErrorTexts)
{
    const std::string approved = approvedUser();
    ASSERT_FALSE(approved.empty());
    // Root's install fails with texts that name a path of root's.
    KQPackageWriter writer;
    writer.location = 1;
    writer.addPreInstallScript("Sub/pre.sh", "true\n");
    std::string error;
    const std::string failing = root + "/failing.ovpackage";
    ASSERT_TRUE(writer.write(failing, error)) << error;
    const ProgramRun first = runProgram({client, "install", failing, "", "0", "0", "root", rootHome});
    ASSERT_TRUE(contains(first.output, "Couldn't set file attributes|" + auRoot() + "/Sub/pre.sh")) << first.output;

    // Then packages of the approved user that cannot be read at all.
    const std::string fifo = root + "/package-fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    const std::string folder = root + "/package-folder";
    fs::create_directories(folder);
    for (const std::string& unreadable : {fifo, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(unreadable);
        const ProgramRun run =
            runProgram({client, "install", unreadable, "", "0", "0", approved, userHome(approved)}, approved);
        EXPECT_TRUE(contains(run.output, "reply error com.orvanta.ov-installationhelper -1 Couldn't read package file.|"
                                             + unreadable + "\n"))
            << run.output;
        EXPECT_FALSE(contains(run.output, "Couldn't set file attributes")) << run.output;
    }
}

TEST_F(HelperIntegration, LocationSevenInstallsBesideWhatOthersMadeInTheSharedFolder)
{
    const std::vector<std::string> others = attackers();
    ASSERT_FALSE(others.empty());
    const std::string& other = others[0];
    const std::string shared = root + "/tmp";
    fs::create_directories(shared);
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    // Another user made the package's folder first, open to all, with a folder where the
    // package's file goes and a script of its own where the package's script goes.
    const std::string squatted = shared + "/Foo Setup";
    const std::string log = root + "/setup.log";
    writeText(log, "");
    ASSERT_EQ(0, chmod(log.c_str(), 0666));
    ASSERT_EQ(0, runProgram({"mkdir", "-m", "0777", squatted}, other).status);
    ASSERT_EQ(0, runProgram({"mkdir", squatted + "/readme.txt"}, other).status);
    const std::string theirScript = "echo \"theirs $(id -u)\" >> \"" + log + "\"\n";
    ASSERT_EQ(
        0, runProgram({"/bin/sh", "-c", "cat > \"$0\"; chmod 0777 \"$0\"", squatted + "/setup.sh"}, other, theirScript)
               .status);

    KQPackageWriter writer;
    writer.location = 7;
    writer.addDirectory("Foo Setup", 0755);
    writer.addFile("Foo Setup/readme.txt", std::string("read me"), 0644);
    writer.addFile("Foo Setup/setup.sh", "echo \"ran $(id -u) $0\" >> \"" + log + "\"\n", 0755);
    // A usual form: the post-install script runs a file of its package by its own path.
    writer.addPostInstallScript("Foo Setup/post.sh", "\"$(dirname \"$0\")/setup.sh\"\n");
    std::string error;
    const std::string package = root + "/setup.ovpackage";
    ASSERT_TRUE(writer.write(package, error)) << error;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProgramRun run = runProgram({client, "install", package, "", "0", "0", "root", rootHome});
        EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    }

    // Each installation had a folder of root's own that nobody else can write.
    const std::vector<std::string> fresh = freshInstallFolders(shared);
    ASSERT_EQ(2u, fresh.size());
    std::string expected;
    for (const std::string& folder : fresh) {
        struct stat info
        {};
        ASSERT_EQ(0, lstat(folder.c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(0u, info.st_uid);
        EXPECT_EQ(0755u, info.st_mode & 07777);
        EXPECT_EQ("read me", readText(folder + "/Foo Setup/readme.txt"));
    }
    const std::string ran = readText(log);
    for (const std::string& folder : fresh)
        EXPECT_TRUE(contains(ran, "ran 0 " + folder + "/Foo Setup/setup.sh\n")) << ran;
    EXPECT_EQ(2u, occurrences(ran, "\n")) << ran;
    // What the other user made is as it was, and was never run.
    EXPECT_FALSE(contains(ran, "theirs")) << ran;
    EXPECT_EQ(uidOf(other), ownerOf(squatted));
    EXPECT_TRUE(fs::is_directory(squatted + "/readme.txt"));
    EXPECT_EQ(theirScript, readText(squatted + "/setup.sh"));
}

TEST_F(HelperIntegration, UpdateAndRepairTouchOnlyTheCallersOwnBundle)
{
    const std::vector<std::string> others = attackers();
    const std::string approved = approvedUser();
    ASSERT_FALSE(others.empty());
    ASSERT_FALSE(approved.empty());
    const std::string& other = others[0];
    const std::string update = writeUpdate("update");
    const std::string home = userHome(approved);
    const std::string cache = home + "/Library/Application Support/Orvanta Kitloom/";
    const std::string state = home + "/Library/Saved Application State/com.orvanta.plugins.OVKitloom.savedState/";

    // The approved user runs a copy of the application from the shared temporary folder, where
    // another user has folders of its own.
    const std::string shared = root + "/tmp/";
    fs::create_directories(shared);
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    const std::string sharedBundle = shared + "OV-Kitloom.app";
    const std::string sharedClient = makeBundle(sharedBundle, OV_TEST_BUNDLE_IDENTIFIER);
    giveTree(sharedBundle, approved);
    for (const char* name : {"attdir", "attdir2", "ov-kitloom_old.app"}) {
        ASSERT_EQ(0, runProgram({"mkdir", "-m", "0700", shared + name}, other).status);
        ASSERT_EQ(0, runProgram({"touch", shared + name + "/theirs"}, other).status);
    }
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        const char* refusal;
    };
    const Case cases[] = {
        {"exchange naming another user's folder as the old bundle",
         {"exchange", root + "/missing.ovpackage", "OV-Kitloom.app", "attdir", shared, approved},
         "App exchanging failed"},
        {"exchange in a folder others can write",
         {"exchange", update, "OV-Kitloom.app", "ov-kitloom_old.app", shared, approved},
         "App exchanging failed"},
        {"repair naming another user's folder",
         {"repair", cache, state, shared, "attdir2", approved},
         "Repair refused"},
        {"repair in a folder others can write",
         {"repair", cache, state, shared, "ov-kitloom_old.app", approved},
         "Repair refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> command = {sharedClient};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(command, approved);
        EXPECT_TRUE(contains(run.output, std::string("reply error com.orvanta.ov-installationhelper -1 ") + c.refusal))
            << run.output;
        EXPECT_EQ(uidOf(approved), ownerOf(sharedClient));
        for (const char* name : {"attdir", "attdir2", "ov-kitloom_old.app"}) {
            EXPECT_EQ(uidOf(other), ownerOf(shared + name)) << name;
            EXPECT_EQ(uidOf(other), ownerOf(shared + name + "/theirs")) << name;
        }
    }

    // In a folder of its own the approved user's update and repair work as before.
    const std::string own = root + "/Users/" + approved + "/Apps/";
    const std::string ownClient = makeBundle(own + "OV-Kitloom.app", OV_TEST_BUNDLE_IDENTIFIER);
    giveTree(root + "/Users/" + approved, approved);
    ProgramRun run =
        runProgram({ownClient, "exchange", update, "OV-Kitloom.app", "ov-kitloom_old.app", own, approved}, approved);
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    EXPECT_EQ("new", readText(own + "OV-Kitloom.app/Contents/Version.txt"));
    EXPECT_EQ(uidOf(approved), ownerOf(own + "OV-Kitloom.app/Contents/Version.txt"));
    EXPECT_EQ(uidOf(approved), ownerOf(own + "ov-kitloom_old.app/Contents/MacOS/helper_test_client"));
    // The new bundle's application starts and repairs: the old bundle goes.
    copyExecutable(OV_TEST_CLIENT, ownClient);
    giveTree(own + "OV-Kitloom.app", approved);
    run = runProgram({ownClient, "repair", cache, state, own, "ov-kitloom_old.app", approved}, approved);
    EXPECT_TRUE(contains(run.output, "reply nil")) << run.output;
    EXPECT_FALSE(fs::exists(own + "ov-kitloom_old.app"));
}

static std::string sha256Of(const std::string& path)
{
    return runProgram({"sha256sum", path}).output.substr(0, 64);
}

TEST_F(HelperIntegration, BlessInstallsOnlyTheCheckedBytesAndOnlyInRootsOwnRoot)
{
    const std::string approved = approvedUser();
    ASSERT_FALSE(approved.empty());
    const std::string commands = bundle + "/Contents/Library/Commands/";
    const std::string helper = bundle + "/Contents/Library/LaunchServices/" + kLabel;
    const std::string installed = root + "/Library/PrivilegedHelperTools/" + kLabel;
    const std::string genuine = readText(helper);
    const std::string checked = sha256Of(helper);
    ASSERT_EQ(64u, checked.size());

    // The approved user installs through pkexec; root's step gets the digest of what was checked.
    EXPECT_TRUE(contains(runProgram({client, "bless"}, approved).output, "blessed"));

    // Someone changed the file after the check (while the administrator was asked): root's step,
    // as pkexec runs it, installs nothing. The changed program carries the helper's lists.
    writeText(helper, genuine + std::string(1, '\0'));
    ProgramRun run = runProgram({commands + "launchctl", "bless", helper, kLabel, checked, root});
    EXPECT_NE(0, run.status);
    EXPECT_EQ(genuine, readText(installed));

    // Entries planted beside root's files are replaced, never written through.
    writeText(helper, genuine);
    const std::string victim = root + "/victim";
    writeText(victim, "root's own");
    const std::vector<std::string> written = {installed, root + "/Library/LaunchDaemons/" + kLabel + ".plist",
                                              root + "/usr/share/dbus-1/system.d/" + kLabel + ".conf",
                                              root + "/usr/share/dbus-1/system-services/" + kLabel + ".service"};
    for (const std::string& path : written)
        fs::create_symlink(victim, path + ".new");
    run = runProgram({commands + "launchctl", "bless", helper, kLabel, checked, root});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("root's own", readText(victim));
    EXPECT_EQ(genuine, readText(installed));
    for (const std::string& path : written)
        EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".new"))) << path;
    EXPECT_TRUE(contains(runProgram({client, "version"}).output, kVersionReply));

    // Root's tools work in no root that another user could change.
    const std::vector<std::string> others = attackers();
    ASSERT_FALSE(others.empty());
    const std::string theirs = root + "/their-root";
    fs::create_directories(theirs);
    giveTree(theirs, others[0]);
    const std::string openToAll = root + "/open-root";
    fs::create_directories(openToAll);
    ASSERT_EQ(0, chmod(openToAll.c_str(), 0777));
    for (const std::string& untrusted : {theirs, openToAll}) {
        SCOPED_TRACE(untrusted);
        writeText(untrusted + "/kept", "x");
        run = runProgram({commands + "launchctl", "bless", helper, kLabel, checked, untrusted});
        EXPECT_NE(0, run.status);
        run = runProgram({"/usr/bin/env", "OV_SYSTEM_ROOT=" + untrusted, commands + "security", "authorizationdb",
                          "write", kLabel + ".extra", "allow", "text"});
        EXPECT_NE(0, run.status);
        run = runProgram({"/usr/bin/env", "OV_SYSTEM_ROOT=" + untrusted, commands + "rm", "/kept"});
        EXPECT_NE(0, run.status);
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(untrusted))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"kept"}, names);
    }
}
