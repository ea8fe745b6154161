// The application from its bundle, driven through its window by xdotool: the licence accepted,
// the demo account signed in and the catalogue loaded from the stand-in web service. The
// window's last picture is kept next to the test binary.

#include "tests/support/FileText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestUser.h"
#include "tests/support/WebServiceFixture.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const windowTitle = "Orvanta Kitloom V1.4.0";
// Written after the catalogue and every file list were fetched and parsed, when the installed
// plug-in the test puts in place is found: the first file of the catalogue load that a failed
// or partial fetch never writes.
const char* const installedPackage = "FjordEQ.vst3.mac64u2.ovpackage";

using Clock = std::chrono::steady_clock;

// xdotool on the test's display, bounded by timeout; without --sync, so nothing waits on the
// application's event loop.
bool xdotool(std::vector<std::string> arguments, std::string& output)
{
    arguments.insert(arguments.begin(), {"timeout", "5", "xdotool"});
    const ProgramRun run = runProgram(arguments);
    output = run.output;
    return run.status == 0;
}

bool xdotool(const std::vector<std::string>& arguments)
{
    std::string ignored;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (xdotool(arguments, ignored))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The application in a process group of its own, ended with its children on every exit path.
class AppProcess
{
public:
    ~AppProcess() { stop(); }

    bool start(const std::string& executable, const std::vector<std::string>& environment, const TestUser& user,
               const std::string& logFile)
    {
        std::vector<char*> argv{const_cast<char*>(executable.c_str()), nullptr};
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            const int input = open("/dev/null", O_RDONLY);
            const int output = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (input < 0 || output < 0)
                _exit(126);
            dup2(input, STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
            if (user.change && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
                _exit(125);
            execve(executable.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (pid > 0)
            setpgid(pid, pid);
        return pid > 0;
    }

    bool running()
    {
        if (pid <= 0)
            return false;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }

    int exitStatus() const { return status; }

    void stop()
    {
        if (pid <= 0)
            return;
        kill(-pid, SIGTERM);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        kill(-pid, SIGKILL);
        pid = -1;
    }

private:
    pid_t pid = -1;
    int status = 0;
};

struct Geometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the window lies on the screen; false when it cannot be told.
bool geometryOf(const std::string& window, Geometry& geometry)
{
    std::string shell;
    if (!xdotool({"getwindowgeometry", "--shell", window}, shell))
        return false;
    std::istringstream lines(shell);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            geometry.x = value;
        else if (key == "Y")
            geometry.y = value;
        else if (key == "WIDTH")
            geometry.width = value;
        else if (key == "HEIGHT")
            geometry.height = value;
    }
    return geometry.width > 0 && geometry.height > 0;
}

// Runs `body` with GDK at hand (the root window as `Gdk.get_default_root_window()`) and the
// arguments as sys.argv[1:]; true when it exits with 0. The script comes on standard input.
bool runScreenScript(const std::string& body, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"timeout", "10", "env", "NO_AT_BRIDGE=1", "/usr/bin/python3", "-"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string script = "import sys, gi\n"
                               "gi.require_version('Gdk', '3.0')\n"
                               "from gi.repository import Gdk\n"
                               + body;
    return runProgram(command, "", script).status == 0;
}

// True when the kick button whose left edge, top and bottom are given (window coordinates) is on
// the screen: a point just inside its left edge, clear of its centred title, has a kick button's
// colour.
bool buttonShown(const std::string& window, int left, int top, int bottom)
{
    Geometry at;
    return geometryOf(window, at)
           && runScreenScript("x, y = map(int, sys.argv[1:])\n"
                              "image = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, 1, 1)\n"
                              "r, g, b = tuple(image.get_pixels()[:3]) if image is not None else (255, 0, 0)\n"
                              "sys.exit(0 if r < 120 and g >= 150 and b >= 200 else 1)\n",
                              {std::to_string(at.x + left + 5), std::to_string(at.y + (top + bottom) / 2)});
}

// True when the empty text field whose left, top, right and bottom are given (window coordinates)
// holds the focus: it then shows no placeholder, so a strip through its middle, right of the caret
// at its left text edge, has the field's white alone.
bool emptyFieldFocused(const std::string& window, int left, int top, int right, int bottom)
{
    Geometry at;
    const int middle = (top + bottom) / 2;
    return geometryOf(window, at)
           && runScreenScript(
               "x, y, w, h = map(int, sys.argv[1:])\n"
               "image = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, w, h)\n"
               "if image is None:\n"
               "    sys.exit(1)\n"
               "pixels, stride, width = image.get_pixels(), image.get_rowstride(), w * image.get_n_channels()\n"
               "sys.exit(0 if all(set(pixels[r * stride:r * stride + width]) == {255} for r in range(h)) else 1)\n",
               {std::to_string(at.x + left + 14), std::to_string(at.y + middle - 8), std::to_string(right - left - 26),
                "16"});
}

// The window's content as it is on the screen, through GDK from the root window.
bool screenshot(const std::string& window, const std::string& path)
{
    Geometry at;
    if (!geometryOf(window, at))
        return false;
    std::filesystem::remove(path);
    return runScreenScript(
               "x, y, w, h = map(int, sys.argv[2:])\n"
               "image = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, w, h)\n"
               "sys.exit(0 if image is not None and image.savev(sys.argv[1], 'png', [], []) else 1)\n",
               {path, std::to_string(at.x), std::to_string(at.y), std::to_string(at.width), std::to_string(at.height)})
           && std::filesystem::exists(path);
}

// Waits up to `limit` for `done`, giving up early when the application has ended.
template <typename Done>
bool waitFor(AppProcess& app, std::chrono::seconds limit, Done done)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (done())
            return true;
        if (!app.running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return done();
}

} // namespace

TEST(SignInEndToEndTest, LicenceAcceptedDemoAccountSignedInCatalogueLoaded)
{
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/python3", "/usr/bin/timeout"}) {
        if (access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed";
    }
    WebServiceInfo service;
    std::string error;
    ASSERT_TRUE(readWebServiceInfo(service, error)) << error;
    TestUser user;
    ASSERT_TRUE(unprivilegedUser(user, error)) << error;

    XvfbDisplay display(XvfbDisplay::alwaysPrivate);
    if (!display.available())
        GTEST_SKIP() << display.failure();

    TempRoot root;
    // An installed plug-in of the sample catalogue, found only once its file list is loaded.
    const std::string bundle = root.at("/Library/Audio/Plug-Ins/VST3/FjordEQ.vst3");
    std::filesystem::create_directories(bundle + "/Contents");
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleShortVersionString</key><string>1.0.0</string></dict></plist>\n";
    std::filesystem::create_directories(root.at("/tmp"));
    std::filesystem::permissions(root.at("/tmp"), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    std::filesystem::permissions(root.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                                                  | std::filesystem::perms::group_exec
                                                  | std::filesystem::perms::others_read
                                                  | std::filesystem::perms::others_exec);
    // The bundle and the service's CA go into the root too: the build folder may lie below a folder
    // that only its owner can enter, and the application may run as another user.
    const std::filesystem::path executable(KQ_APP_EXECUTABLE);
    const std::filesystem::path builtBundle = executable.parent_path().parent_path().parent_path();
    const std::string bundleCopy = root.at("/bundle/") + builtBundle.filename().string();
    std::filesystem::create_directories(root.at("/bundle"));
    std::error_code copied;
    std::filesystem::copy(builtBundle, bundleCopy,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          copied);
    ASSERT_FALSE(copied) << "cannot copy the bundle: " << copied.message();
    const std::string appExecutable = bundleCopy + "/Contents/MacOS/" + executable.filename().string();
    const std::string caFile = root.at("/ca.pem");
    std::filesystem::copy_file(service.caFile, caFile, copied);
    ASSERT_FALSE(copied) << "cannot copy the CA: " << copied.message();
    // The sanitizer's leak suppressions for the toolkit and for fontconfig, in one file.
    const std::string suppressions = root.at("/lsan.supp");
    std::ofstream(suppressions) << readText(KQ_GTK_SUPPRESSIONS) << "\n" << readText(KQ_FONTCONFIG_SUPPRESSIONS);
    if (user.change) {
        const std::string owner = std::to_string(user.uid) + ":" + std::to_string(user.gid);
        ASSERT_EQ(0, runProgram({"chown", "-R", owner, root.path()}).status);
    }
    const std::string statusFile = root.home() + "/Library/Application Support/Orvanta Kitloom/InstalledProducts.json";

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string key = text.substr(0, text.find('='));
        static const char* const replaced[] = {"HOME",
                                               "USER",
                                               "LOGNAME",
                                               "DISPLAY",
                                               "OV_SYSTEM_ROOT",
                                               "OV_METADATA_HOST",
                                               "OV_WEBSITE",
                                               "OV_UPDATE_HOST",
                                               "OV_TRUST_ANCHOR",
                                               "DBUS_SYSTEM_BUS_ADDRESS",
                                               "DBUS_SESSION_BUS_ADDRESS",
                                               "XDG_RUNTIME_DIR",
                                               "XAUTHORITY",
                                               "NO_AT_BRIDGE",
                                               "LSAN_OPTIONS",
                                               "SUDO_UID",
                                               "SUDO_USER",
                                               "PKEXEC_UID"};
        bool skip = false;
        for (const char* name : replaced)
            skip = skip || key == name;
        if (!skip)
            environment.push_back(text);
    }
    for (const std::string& entry :
         {"HOME=" + root.home(), "USER=" + user.name, "LOGNAME=" + user.name, "DISPLAY=" + display.name(),
          "OV_SYSTEM_ROOT=" + root.path(), "OV_METADATA_HOST=" + service.host, "OV_UPDATE_HOST=" + service.host,
          "OV_WEBSITE=https://" + service.host, "OV_TRUST_ANCHOR=" + caFile,
          std::string("DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent"),
          std::string("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"), std::string("NO_AT_BRIDGE=1"),
          "LSAN_OPTIONS=suppressions=" + suppressions})
        environment.push_back(entry);

    const std::string output = KQ_E2E_OUTPUT_DIR;
    const std::string appLog = output + "/signin-app.log";
    const std::string form = output + "/signin-form.png";
    const std::string picture = output + "/signin-screenshot.png";
    std::filesystem::create_directories(output);

    AppProcess app;
    ASSERT_TRUE(app.start(appExecutable, environment, user, appLog));

    std::string window;
    const bool shown = waitFor(app, std::chrono::seconds(15), [&window] {
        std::string found;
        if (!xdotool({"search", "--onlyvisible", "--name", std::string("^") + windowTitle + "$"}, found))
            return false;
        window = found.substr(0, found.find('\n'));
        return !window.empty();
    });
    ASSERT_TRUE(shown) << "the window \"" << windowTitle << "\" did not appear; see " << appLog << "\n"
                       << readText(appLog);

    // Licence page: Accept (796, 644, 900, 680). Sign-in page: e-mail (410, 292, 692, 324),
    // password (410, 338, 692, 370) and Log In (410, 393, 692, 432); Return signs in. The pages
    // fill the window from its origin. The window takes the clicks and keys in the order they
    // are sent, so only a page's first appearance is waited for, and on the sign-in page the
    // e-mail field's focus: the page moves the focus there at the editor's next idle step after
    // it shows, which on a busy machine may come after the click on the password field.
    const auto clickAt = [&window](int x, int y) {
        return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)})
               && xdotool({"click", "1"});
    };
    ASSERT_TRUE(waitFor(app, std::chrono::seconds(30), [&window] { return buttonShown(window, 796, 644, 680); }))
        << "the licence page's Accept did not appear; see " << appLog;
    EXPECT_TRUE(clickAt(848, 662));
    ASSERT_TRUE(waitFor(app, std::chrono::seconds(30), [&window] { return buttonShown(window, 410, 393, 432); }))
        << "the sign-in page's Log In did not appear; see " << appLog;
    const auto emailFocused = [&window] { return emptyFieldFocused(window, 410, 292, 692, 324); };
    ASSERT_TRUE(waitFor(app, std::chrono::seconds(30), emailFocused))
        << "the sign-in page did not give its e-mail field the focus; see " << appLog;
    EXPECT_TRUE(clickAt(551, 308));
    EXPECT_TRUE(xdotool({"type", "--delay", "20", "demo@kitloom.test"}));
    EXPECT_TRUE(clickAt(551, 354));
    EXPECT_TRUE(xdotool({"type", "--delay", "20", "kitloom-demo"}));
    EXPECT_TRUE(screenshot(window, form));
    EXPECT_TRUE(xdotool({"key", "Return"}));

    const bool loaded = waitFor(app, std::chrono::seconds(25), [&statusFile] {
        return readText(statusFile).find(installedPackage) != std::string::npos;
    });
    const bool kept = screenshot(window, picture);
    std::cout << "sign-in form: " << form << "\nscreenshot: " << (kept ? picture : "none") << std::endl;
    EXPECT_TRUE(loaded) << "the catalogue was not loaded (" << statusFile << " has no " << installedPackage << "); see "
                        << picture << " and " << appLog;
    EXPECT_TRUE(kept);
    EXPECT_TRUE(app.running()) << "the application ended early; see " << appLog;
    app.stop();

    // The application's own sanitizer findings fail the test as well.
    const std::string log = readText(appLog);
    EXPECT_EQ(std::string::npos, log.find("Sanitizer")) << log;
}
