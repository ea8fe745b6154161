/*
 * Runs the real remover program as a child process inside a temporary directory tree and compares
 * its exit status, its exact standard output and the files left behind. The test first builds the
 * application folder with the remover and its commands, then creates the files an installation
 * would leave. A second run on the emptied tree has to give the same result, which makes removal
 * repeatable.
 */
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

// Compared as a whole, so spacing and line order count. The paths are printed without the
// temporary root, although the files that disappear lie under it.
static const char* const kExpectedOutput =
    "\n"
    "======================================================================\n"
    "           Orvanta Installation Helper Remover                        \n"
    "======================================================================\n"
    "\n"
    "launchctl unload /Library/LaunchDaemons/com.orvanta.ov-installationhelper.plist\n"
    "rm /Library/LaunchDaemons/com.orvanta.ov-installationhelper.plist\n"
    "rm /Library/PrivilegedHelperTools/com.orvanta.ov-installationhelper\n"
    "security -q authorizationdb remove \"com.orvanta.ov-installationhelper.repairUserDataRights\"\n"
    "security -q authorizationdb remove \"com.orvanta.ov-installationhelper.installPackageWithReply\"\n"
    "security -q authorizationdb remove \"com.orvanta.ov-installationhelper.exchangeAppWithReply\"\n"
    "...OV-InstallationHelperRemoval done.\n";

struct Result
{
    // Stays -1 if the pipe or the process can't be created, or if the child is ended by a signal,
    // so none of these passes for exit status 0.
    int status = -1;
    std::string output;
};

// Standard output only; the commands' own complaints go to standard error.
static Result runRemover(const std::string& program)
{
    int pipeFds[2];
    Result result;
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe and gets no copy of the reading end from
    // the next action.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    // Passing environ hands down the bus address that the test sets before the call.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's writing end must be closed before reading: while it is open, read would wait
    // for more data and never report the end.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t count = 0;
    // Reading comes before waitpid, since a child that fills the pipe would block and never exit.
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(count));
    close(pipeFds[0]);
    if (spawned != 0)
        return result;
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Creates the parent directories first, because opening a stream for writing creates the file but
// no directories.
static void touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

TEST(InstallationHelperRemoverTest, RemovesHelperAndRightsAndRunsTwiceAlike)
{
    TempRoot root;
    // No bus here: the unload's bus calls fail, and the machine's own bus is never reached.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + root.at("/no-bus")).c_str(), 1);
    const std::string contents = root.at("/Applications/OV-Kitloom.app/Contents");
    const std::string remover = contents + "/Library/Executables/OV-InstallationHelperRemover";
    fs::create_directories(contents + "/Library/Executables");
    fs::copy_file(OV_TEST_REMOVER, remover);
    fs::create_directories(contents + "/Library/Commands");
    for (const char* command : {"launchctl", "security", "rm"})
        fs::copy_file(std::string(OV_TEST_COMMANDS) + "/" + command, contents + "/Library/Commands/" + command);

    const std::string label = "com.orvanta.ov-installationhelper";
    // The daemon's plist, the helper, and one policy file for each of the three rights named in
    // the expected output.
    const std::vector<std::string> installed = {
        root.at("/Library/LaunchDaemons/" + label + ".plist"),
        root.at("/Library/PrivilegedHelperTools/" + label),
        root.at("/usr/share/polkit-1/actions/" + label + ".repairUserDataRights.policy"),
        root.at("/usr/share/polkit-1/actions/" + label + ".installPackageWithReply.policy"),
        root.at("/usr/share/polkit-1/actions/" + label + ".exchangeAppWithReply.policy"),
    };
    for (const std::string& path : installed)
        touch(path);
    // Shares the directory with the three policies but belongs to another name, so it shows that
    // removal is limited to the helper's own entries.
    const std::string unrelated = root.at("/usr/share/polkit-1/actions/org.example.other.policy");
    touch(unrelated);

    const Result first = runRemover(remover);
    EXPECT_EQ(0, first.status);
    EXPECT_EQ(kExpectedOutput, first.output);
    for (const std::string& path : installed)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(unrelated));

    // Nothing is left to remove: the same lines and status.
    const Result second = runRemover(remover);
    EXPECT_EQ(0, second.status);
    EXPECT_EQ(kExpectedOutput, second.output);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
