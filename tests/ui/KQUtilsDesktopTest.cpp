#include "ui/KQUtilsDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(KQUtilsDesktopTest, OpenUrlAndMessageFailWithoutDisplay)
{
    EXPECT_FALSE(kq_openurl(nullptr));
    EXPECT_FALSE(kq_openurl("not a url"));
    EXPECT_FALSE(kq_openurl("file:///etc/passwd"));

    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland != nullptr ? wayland : "";
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(kq_message(nullptr, "Title", "Text"));
    if (display != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    if (wayland != nullptr)
        setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}
