#include "tests/support/UITestFrame.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIResources.h"

#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A private X server on a display number it picks itself; stopped by its process id.
class XServer
{
public:
    bool start()
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return false;
        int fds[2];
        // Only the write end goes to the server.
        if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[1], F_SETFD, 0) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>(fd.c_str()),
                        const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("800x600x24"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
        // The server must not hold the test's output open: ctest waits for that pipe to close.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const bool spawned = posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        // Xvfb writes the number and a line feed once it accepts clients.
        while (spawned && poll(&wait, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!spawned || number.empty())
            return false;
        display = ":" + number;
        return true;
    }
    ~XServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string display;

private:
    pid_t pid = -1;
};

int runTool(const std::string& display, const std::string& arguments)
{
    // Bounded: a command that waits for the window would block the loop that maps it.
    const std::string command = "DISPLAY=" + display + " timeout 10 xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

} // namespace

TEST(WindowSmokeTest, ClickInARealWindowPressesTheButton)
{
    if (access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "xdotool is not installed";
    XServer server;
    ASSERT_TRUE(server.start()) << "Xvfb did not start";
    setenv("DISPLAY", server.display.c_str(), 1);
    // No accessibility bus in the private session.
    setenv("NO_AT_BRIDGE", "1", 1);
    Application* application = Application::sharedApplication();
    ASSERT_NE(nullptr, application);

    KQWIResources resources;
    RecordingListener listener;
    Window window(0, 0, 300, 200, Window::Titled | Window::Closable);
    window.setTitle("Kitloom smoke test");
    auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 300, 200), nullptr);
    ASSERT_TRUE(frame->open(window.contentView()));
    new CKQWIKickButton(VSTGUI::CRect(50, 50, 250, 90), &listener, 8, "Log In", frame, VSTGUI::kCenterText,
                        resources.fonts[14], true);
    auto* field = new CKQWatermarkTextEdit(VSTGUI::CRect(50, 120, 250, 150), &listener, 9, frame, "e-mail",
                                           false, "", nullptr, 0);
    const Application::ModalSession session = application->beginModalSession(&window);
    window.makeKeyAndOrderFront();
    auto pump = [&](int milliseconds) {
        for (int i = 0; i < milliseconds / 4; ++i) {
            application->runModalSession(session);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    };
    // The window is mapped by the loop, so look for it between passes.
    auto clickInWindow = [&](int x, int y) {
        const std::string arguments = "search --name 'Kitloom smoke test' mousemove --window %1 " + std::to_string(x)
                                      + " " + std::to_string(y) + " click 1";
        for (int attempt = 0; attempt < 50; ++attempt) {
            pump(100);
            if (runTool(server.display, arguments) == 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(clickInWindow(150, 70));
    for (int i = 0; i < 50 && listener.reports.size() < 2; ++i)
        pump(40);
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_EQ(8, listener.reports[0].tag);
    EXPECT_FLOAT_EQ(1.0f, listener.reports[0].value);
    EXPECT_FLOAT_EQ(0.0f, listener.reports[1].value);

    // Typing and pasting through the window's key events.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "me@example.org\nsecond line", -1);
    ASSERT_TRUE(clickInWindow(150, 135));
    pump(200);
    ASSERT_TRUE(field->isFocused());
    ASSERT_EQ(0, runTool(server.display, "key --clearmodifiers x ctrl+v Return"));
    for (int i = 0; i < 50 && !field->getAndClearReturnPressed(); ++i)
        pump(40);
    EXPECT_EQ("xme@example.org", field->getText().getString());

    application->endModalSession(session);
    frame->close();
    window.close();
    pump(40);
}
