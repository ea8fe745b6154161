/*
 * Runs the remover program from a copy inside a temporary root and checks its exact output, its
 * exit status and which files are gone. The test lays out an application bundle with the remover
 * and its commands, creates the files an installation leaves, and runs the program twice. The
 * second run meets an already empty installation and has to behave the same.
 */
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The printed paths start at /Library although the files lie under the temporary root, so the text
// is the same for every run and can be compared whole.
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

// An ofstream does not create missing folders and would fail silently, so the parents are made
// first.
static void touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

TEST(InstallationHelperRemoverTest, RemovesHelperAndRightsAndRunsTwiceAlike)
{
    TempRoot root;
    // No bus here: the unload's bus calls fail, and the machine's own bus is never reached.
    const EnvironmentGuard bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root.at("/no-bus"));
    const std::string contents = root.at("/Applications/OV-Kitloom.app/Contents");
    const std::string remover = contents + "/Library/Executables/OV-InstallationHelperRemover";
    fs::create_directories(contents + "/Library/Executables");
    // Copying keeps the permission bits, so the copy stays executable; a failed copy throws and
    // ends the test.
    fs::copy_file(OV_TEST_REMOVER, remover);
    fs::create_directories(contents + "/Library/Commands");
    // These are the three commands named in the expected output, placed in the bundle the remover
    // is started from.
    for (const char* command : {"launchctl", "security", "rm"})
        fs::copy_file(std::string(OV_TEST_COMMANDS) + "/" + command, contents + "/Library/Commands/" + command);

    const std::string label = "com.orvanta.ov-installationhelper";
    // The last three files pair with the three rights in the expected output: removing a right has
    // to delete the policy file named after it.
    const std::vector<std::string> installed = {
        root.at("/Library/LaunchDaemons/" + label + ".plist"),
        root.at("/Library/PrivilegedHelperTools/" + label),
        root.at("/usr/share/polkit-1/actions/" + label + ".repairUserDataRights.policy"),
        root.at("/usr/share/polkit-1/actions/" + label + ".installPackageWithReply.policy"),
        root.at("/usr/share/polkit-1/actions/" + label + ".exchangeAppWithReply.policy"),
    };
    for (const std::string& path : installed)
        touch(path);
    // It shares a folder with the helper's policies, so clearing that folder instead of picking
    // files by name would show here.
    const std::string unrelated = root.at("/usr/share/polkit-1/actions/org.example.other.policy");
    touch(unrelated);

    const ProgramRun first = runProgram({remover});
    EXPECT_EQ(0, first.status);
    EXPECT_EQ(kExpectedOutput, first.output);
    for (const std::string& path : installed)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(unrelated));

    // Nothing is left to remove: the same lines and status.
    const ProgramRun second = runProgram({remover});
    EXPECT_EQ(0, second.status);
    EXPECT_EQ(kExpectedOutput, second.output);
}
