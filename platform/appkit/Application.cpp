#include "platform/appkit/Application.h"

#include <gtk/gtk.h>

#include <cstdlib>

struct Application::Impl
{
    ApplicationDelegate* delegate = nullptr;
    bool stopRequested = false;
    ModalSession lastSession = 0;
};

static Application* sharedObject = nullptr;

// gtk_init_check is only tried when a display is named, so a headless process gets no warnings.
bool Application::initToolkit()
{
    static bool initialised = false;
    if (initialised)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    initialised = named && gtk_init_check(nullptr, nullptr) != FALSE;
    return initialised;
}

Application::Application() : impl(std::make_unique<Impl>()) {}

Application::~Application() = default;

Application* Application::sharedApplication()
{
    if (sharedObject == nullptr && initToolkit())
        sharedObject = new Application();
    return sharedObject;
}

Application* Application::current()
{
    return sharedObject;
}

void Application::setDelegate(ApplicationDelegate* delegate)
{
    impl->delegate = delegate;
}

ApplicationDelegate* Application::getDelegate() const
{
    return impl->delegate;
}

// Windows are presented when their session begins; there is no other window to rise above.
void Application::activateIgnoringOtherApps(bool) {}

void Application::run()
{
    impl->stopRequested = false;
    if (impl->delegate != nullptr) {
        impl->delegate->applicationWillFinishLaunching();
        impl->delegate->applicationDidFinishLaunching();
    }
    while (!impl->stopRequested)
        g_main_context_iteration(nullptr, TRUE);
}

void Application::stop()
{
    impl->stopRequested = true;
    g_main_context_wakeup(nullptr);
}

void Application::terminate()
{
    if (impl->delegate != nullptr
        && impl->delegate->applicationShouldTerminate() == ApplicationDelegate::TerminateCancel)
        return;
    std::exit(0);
}

Application::ModalSession Application::beginModalSession(Window*)
{
    return ++impl->lastSession;
}

// Bounded, so that a source that is always ready cannot keep the pass from returning.
void Application::runModalSession(ModalSession session)
{
    if (session == 0)
        return;
    for (int turns = 0; turns < 64 && g_main_context_iteration(nullptr, FALSE); ++turns) {
    }
}

void Application::endModalSession(ModalSession) {}
