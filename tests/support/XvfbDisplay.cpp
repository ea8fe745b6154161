/*
 * Settles on a display in the constructor: the caller's if allowed and answering, otherwise an
 * Xvfb child process that reports its display number through a pipe. Each early return on failure
 * leaves ready false and a reason set. The destructor stops the child, if there is one, and then
 * puts DISPLAY back.
 */
#include "tests/support/XvfbDisplay.h"

#include "tests/support/ProgramRun.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// xdpyinfo may be missing; an X connection through the xdotool command answers as well.
static bool displayAnswers(const std::string& name)
{
    // A missing xdotool also gives a nonzero status and so counts as no answer.
    return runProgram({"env", "DISPLAY=" + name, "xdotool", "getdisplaygeometry"}).status == 0;
}

XvfbDisplay::XvfbDisplay(Choice choice)
{
    const char* current = std::getenv("DISPLAY");
    hadDisplay = current != nullptr;
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    if (hadDisplay)
        savedDisplay = current;
    if (choice == callersWhenItAnswers && hadDisplay && *current != '\0' && displayAnswers(current)) {
        display = current;
        ready = true;
        return;
    }
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        reason = "Xvfb is not installed";
        return;
    }
    // Made without close-on-exec, since Xvfb must inherit the write end whose number it gets as
    // -displayfd.
    int fds[2];
    if (pipe(fds) != 0) {
        reason = "no pipe for Xvfb";
        return;
    }
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    const std::string fd = std::to_string(fds[1]);
    server = fork();
    if (server == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // With the parent's write end closed, read reports the end of the pipe if Xvfb dies, instead
    // of waiting out the timeout.
    close(fds[1]);
    if (server < 0) {
        close(fds[0]);
        reason = "cannot start Xvfb";
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    // Reads up to the newline, so "99\n" becomes display ":99". The ten seconds apply to each
    // byte, not to the whole number.
    while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        reason = "Xvfb did not start";
        return;
    }
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    ready = true;
}

XvfbDisplay::~XvfbDisplay()
{
    // Stays -1 when the caller's display is used or fork failed, and kill with -1 would signal
    // every process it may reach. waitpid then collects the child so that no zombie remains.
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    if (hadDisplay)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
