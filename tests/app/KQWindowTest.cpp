/*
 * Exercises the window wrapper and its message loop: a type 1 window is opened, measured and
 * resized under Xvfb, while the tests of type 2 windows do without a display because no platform
 * window is made. Loop passes run before each measurement so that pending window events are
 * handled first. The loops share the global gMessageLoopList, so the scope of each loop decides
 * what that list holds.
 */
#include "app/KQWindow.h"

#include "app/KQMessageLoop.h"
#include "tests/support/XvfbDisplay.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>

TEST(KQWindowTest, MainWindowSizeTitleAndPlace)
{
    // Declared before the window, so it is destroyed after it and the display outlasts its client.
    XvfbDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.failure();
    Application::sharedApplication();
    KQWindow window(1100, 700, "Orvanta Kitloom V1.4.0", 1, true, false, "Icon");
    ASSERT_NE(nullptr, window.getPlatformWindow());
    ASSERT_NE(nullptr, window.getPlatformView());
    auto* platformWindow = static_cast<Window*>(window.getPlatformWindow());
    EXPECT_EQ("Orvanta Kitloom V1.4.0", platformWindow->getTitle());
    EXPECT_TRUE(window.isOpen());
    {
        KQMessageLoop loop(&window);
        for (int pass = 0; pass < 25; ++pass)
            ASSERT_TRUE(loop.run(true));
    }
    int width = 0;
    int height = 0;
    window.getSize(&width, &height);
    // A new window reports one less than requested each way, 1100 x 700 giving 1099 x 699, whereas
    // setSize(800, 600) below reads back exactly.
    EXPECT_EQ(1099, width);
    EXPECT_EQ(699, height);
    window.getSize(nullptr, &height);
    EXPECT_EQ(699, height);

    // Centred by the visible area's size: the screen has no panels under Xvfb.
    int x = -1;
    int y = -1;
    ASSERT_TRUE(platformWindow->getFramePosition(x, y));
    // The requested 1100 counts here, not the reported 1099: a screen 1920 wide would give x =
    // 410.
    EXPECT_EQ((XvfbDisplay::screenWidth - 1100) / 2, x);
    EXPECT_EQ((XvfbDisplay::screenHeight - 700) / 2, y);

    window.setSize(800, 600);
    {
        KQMessageLoop loop(&window);
        for (int pass = 0; pass < 25; ++pass)
            loop.run(true);
    }
    window.getSize(&width, &height);
    EXPECT_EQ(800, width);
    EXPECT_EQ(600, height);
}

TEST(KQWindowTest, OtherTypesMakeNoWindow)
{
    KQWindow window(1100, 700, "Orvanta Kitloom V1.4.0", 2, true, false, nullptr);
    EXPECT_EQ(2, window.getType());
    EXPECT_EQ(nullptr, window.getPlatformWindow());
    EXPECT_EQ(nullptr, window.getPlatformView());
    EXPECT_FALSE(window.isOpen());
    int width = 7;
    // With no platform window the output keeps its old value, and the null height is accepted.
    window.getSize(&width, nullptr);
    EXPECT_EQ(7, width);

    // A loop on it ends at its first pass once the window is checked.
    KQMessageLoop loop(&window);
    EXPECT_FALSE(loop.run(true));
    EXPECT_EQ(&window, loop.getWindow());
}

TEST(KQWindowTest, LoopsRegisterThemselvesAndStopOnQuit)
{
    KQWindow window(10, 10, "", 2, false, false, nullptr);
    {
        KQMessageLoop first(&window);
        KQMessageLoop second(&window);
        EXPECT_EQ(2u, gMessageLoopList.size());
        EXPECT_EQ(1u, gMessageLoopList.count(&first));
        // Without checking the window the pass goes on until quit.
        EXPECT_TRUE(first.run(false));
        // Quitting is per loop: second still runs afterwards.
        first.quit();
        EXPECT_FALSE(first.run(false));
        EXPECT_TRUE(second.run(false));
    }
    // Both loops left the list when their scope ended.
    EXPECT_TRUE(gMessageLoopList.empty());

    // Each pass runs what workers posted to the main thread.
    KQMessageLoop loop(&window);
    int ran = 0;
    std::thread worker([&ran] { MainThreadQueue::post([&ran] { ++ran; }); });
    // Joining proves the post has happened, so the 0 below shows that posting only queues; the
    // increment then runs on this thread.
    worker.join();
    EXPECT_EQ(0, ran);
    loop.run(false);
    EXPECT_EQ(1, ran);

    KQMessageLoop none(nullptr);
    EXPECT_FALSE(none.run(false));
}

TEST(KQWindowTest, BundleFolderOfProgramPath)
{
    struct Case
    {
        const char* what;
        const char* path;
        const char* folder;
    };
    // The cut is at the last "/Contents/MacOS/"; cutting the second path at its first would give
    // "/a".
    const Case cases[] = {
        {"application", "/Applications/OV-Kitloom.app/Contents/MacOS/OV-Kitloom", "/Applications/OV-Kitloom.app"},
        {"last marker counts", "/a/Contents/MacOS/b.app/Contents/MacOS/x", "/a/Contents/MacOS/b.app"},
        {"outside a bundle", "/usr/bin/OV-Kitloom", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.folder, KQWindow::bundleFolderOf(c.path));
    }
}
