#include "app/KQMessageLoop.h"

#include "app/KQWindow.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/MainThreadQueue.h"

#include <unistd.h>

static_assert(std::atomic<bool>::is_always_lock_free, "the SIGTERM flag is written in signal context");

std::atomic<bool> gTerminateRequested{false};
std::set<KQMessageLoop*> gMessageLoopList;
KQMessageLoop* mainLoop = nullptr;

KQMessageLoop::KQMessageLoop(KQWindow* loopWindow) : window(loopWindow), application(Application::current())
{
    Window* platformWindow = window != nullptr ? static_cast<Window*>(window->getPlatformWindow()) : nullptr;
    if (application != nullptr)
        session = application->beginModalSession(platformWindow);
    if (platformWindow != nullptr)
        platformWindow->makeKeyAndOrderFront();
    gMessageLoopList.insert(this);
}

KQMessageLoop::~KQMessageLoop()
{
    if (application != nullptr)
        application->endModalSession(session);
    gMessageLoopList.erase(this);
}

bool KQMessageLoop::run(bool checkWindow)
{
    if (window == nullptr)
        return false;
    if (application != nullptr)
        application->runModalSession(session);
    // Blocks that workers posted to the main thread run with the session's pass.
    MainThreadQueue::drain();
    // The pause holds the caller's loop to at most about 250 passes a second.
    usleep(4000);
    if (checkWindow && !window->isOpen())
        return false;
    // Both flags are read after the events and posted blocks, so a quit made by one of them ends
    // the loop in this same pass.
    return !quitRequested && !gTerminateRequested.load();
}

KQWindow* KQMessageLoop::getWindow()
{
    return window;
}

void KQMessageLoop::quit()
{
    quitRequested = true;
}
