#pragma once

#include <string>

#include <sys/types.h>

// A display for window tests: the one DISPLAY names when it answers, otherwise a private Xvfb
// started for the lifetime of the object (DISPLAY is set to it and restored afterwards).
// Must be made before the process first touches GTK.
class XvfbDisplay
{
public:
    enum Choice
    {
        callersWhenItAnswers,
        // For a test that clicks and types, or runs a program as a user the caller's display
        // may refuse.
        alwaysPrivate,
    };

    explicit XvfbDisplay(Choice choice = callersWhenItAnswers);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False when no display answers and Xvfb could not be started.
    bool available() const { return ready; }
    const std::string& name() const { return display; }
    // Why there is no display, for GTEST_SKIP.
    const std::string& failure() const { return reason; }

    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;

private:
    bool ready = false;
    pid_t server = -1;
    std::string display;
    std::string savedDisplay;
    bool hadDisplay = false;
    std::string reason;
};
