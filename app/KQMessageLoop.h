#pragma once

#include <atomic>
#include <set>

class Application;
class KQWindow;

// One loop over a window's modal session. Every live loop is in gMessageLoopList; all of it is
// used on the main thread only, apart from gTerminateRequested.
class KQMessageLoop
{
public:
    // Begins the window's modal session, brings the window to the front and registers the loop.
    explicit KQMessageLoop(KQWindow* window);
    virtual ~KQMessageLoop();
    KQMessageLoop(const KQMessageLoop&) = delete;
    KQMessageLoop& operator=(const KQMessageLoop&) = delete;

    // One pass: the session's pending events, a 4 ms sleep; false when the loop is over (no
    // window, the window closed while checkWindow is set, quit or SIGTERM).
    virtual bool run(bool checkWindow);
    virtual KQWindow* getWindow();
    // The loop ends at its next run.
    virtual void quit();

private:
    KQWindow* window;
    bool quitRequested = false;
    Application* application;
    int session = 0;
};

// Set by kqterminate in signal context; every loop reads it on each pass.
extern std::atomic<bool> gTerminateRequested;
extern std::set<KQMessageLoop*> gMessageLoopList;
// The main window's loop while kqmain runs it, null otherwise.
extern KQMessageLoop* mainLoop;
