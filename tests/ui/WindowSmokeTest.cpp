/*
 * Opens a window on a private X display and lets xdotool click and type into it, to show that real
 * input events reach a button and a text field. The window's events are handled only while the
 * modal session runs, so the test alternates between xdotool calls and pump, and each check waits
 * a bounded time. Without xdotool the test is skipped.
 */
#include "tests/support/ProgramRun.h"
#include "tests/support/UITestFrame.h"
#include "tests/support/XvfbDisplay.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIResources.h"

#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// On the display in DISPLAY. Bounded: a command that waits for the window would block the loop
// that maps it.
int xdotool(std::vector<std::string> arguments)
{
    // The vector is a copy, so the caller's list stays as it was and can be used again for the
    // next attempt.
    arguments.insert(arguments.begin(), {"timeout", "10", "xdotool"});
    return runProgram(arguments).status;
}

} // namespace

TEST(WindowSmokeTest, ClickInARealWindowPressesTheButton)
{
    if (access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "xdotool is not installed";
    // A private server keeps the clicks and keys away from any desktop on which the tests are run.
    XvfbDisplay server(XvfbDisplay::alwaysPrivate);
    ASSERT_TRUE(server.available()) << server.failure();
    // No accessibility bus in the private session.
    setenv("NO_AT_BRIDGE", "1", 1);
    // GTK reads its display and NO_AT_BRIDGE from the environment when it starts, so both are set
    // before the application is asked for.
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
    auto* field = new CKQWatermarkTextEdit(VSTGUI::CRect(50, 120, 250, 150), &listener, 9, frame, "e-mail", false, "",
                                           nullptr, 0);
    const Application::ModalSession session = application->beginModalSession(&window);
    window.makeKeyAndOrderFront();
    // Each pass sleeps 4 ms, so pump(100) makes 25 passes.
    auto pump = [&](int milliseconds) {
        for (int i = 0; i < milliseconds / 4; ++i) {
            application->runModalSession(session);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    };
    // The window is mapped by the loop, so look for it between passes.
    auto clickInWindow = [&](int x, int y) {
        // %1 is the first window that the search found, and the coordinates count from that
        // window's corner.
        const std::vector<std::string> arguments = {"search",   "--name", "Kitloom smoke test", "mousemove",
                                                    "--window", "%1",     std::to_string(x),    std::to_string(y),
                                                    "click",    "1"};
        for (int attempt = 0; attempt < 50; ++attempt) {
            pump(100);
            // The search fails while the window is not mapped yet, so a failure only leads to the
            // next attempt, up to 50.
            if (xdotool(arguments) == 0)
                return true;
        }
        return false;
    };
    // The centre of the button, which spans 50 to 250 and 50 to 90.
    ASSERT_TRUE(clickInWindow(150, 70));
    // Press and release each send a report, 1 and then 0. They may arrive after xdotool has
    // returned, so the loop waits for both, for about 2 seconds at most.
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
    ASSERT_EQ(0, xdotool({"key", "--clearmodifiers", "x", "ctrl+v", "Return"}));
    // The Return is sent last, so once its flag is seen the typed and pasted text has been
    // handled.
    for (int i = 0; i < 50 && !field->getAndClearReturnPressed(); ++i)
        pump(40);
    // Only the clipboard's first line is taken, after the typed x.
    EXPECT_EQ("xme@example.org", field->getText().getString());

    // The frame sits in the window's content view, so it closes before the window does.
    application->endModalSession(session);
    frame->close();
    window.close();
    pump(40);
}
