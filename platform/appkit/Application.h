#pragma once

#include <memory>

class Window;

// What the application object asks of its delegate.
class ApplicationDelegate
{
public:
    enum TerminateReply
    {
        TerminateCancel = 0,
        TerminateNow = 1,
    };

    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching() {}
    virtual void applicationDidFinishLaunching() {}
    virtual TerminateReply applicationShouldTerminate() { return TerminateNow; }
};

// The process's one application object on GTK 3: launch with a delegate, run until stopped, the
// terminate request, and modal sessions whose one pass is one non-blocking turn of the GTK main
// context. Main thread only.
class Application
{
public:
    typedef int ModalSession;

    // Made on first call; null when the toolkit cannot open a display.
    static Application* sharedApplication();
    // The object once sharedApplication made it, otherwise null.
    static Application* current();

    void setDelegate(ApplicationDelegate* delegate);
    ApplicationDelegate* getDelegate() const;
    void activateIgnoringOtherApps(bool flag);
    // Sends the two launch callbacks, then turns the main context until stop.
    void run();
    void stop();
    // Asks the delegate; the process exits only when it answers TerminateNow.
    void terminate();

    // A session for window, which may be null; the result is 0 for none.
    ModalSession beginModalSession(Window* window);
    // Dispatches what is pending without waiting for more.
    void runModalSession(ModalSession session);
    void endModalSession(ModalSession session);

    // True when the toolkit is initialised, initialising it when a display is named.
    static bool initToolkit();

private:
    Application();
    ~Application();

    struct Impl;
    std::unique_ptr<Impl> impl;
};
