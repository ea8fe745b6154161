#pragma once

#include <atomic>
#include <string>
#include <thread>

// The application's side of a test on the private bus of tests/support/system-bus.sh: root's
// home below the sandbox root (the helper admits only the caller's own user and home), the
// process log there, and a thread that plays the main loop, so that blocks posted to the main
// thread run.
class ClientSandbox
{
public:
    ~ClientSandbox();

    // False when the test does not run on the private bus.
    bool enter(const std::string& logName);
    // Stops the main loop and runs what is still queued; nothing happens a second time.
    void leave();

    std::string root;
    std::string home;

private:
    std::thread mainLoop;
    std::atomic<bool> stopMainLoop{false};
};
