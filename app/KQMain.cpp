#include "app/KQMain.h"

#include "app/KQApplicationDelegate.h"
#include "app/KQMessageLoop.h"
#include "app/KQWindow.h"
#include "app/WebInstallerUI.h"
#include "services/WIAutoUpdate.h"
#include "base/KQVersion.h"
#include "base/Logger.h"
#include "platform/appkit/Application.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

int returnCode = 0;
void (*gSigtermHandler)(int) = nullptr;

void kqterminate(int)
{
    // Only async-signal-safe calls: signal and a lock-free atomic store.
    if (gSigtermHandler != nullptr)
        signal(SIGTERM, gSigtermHandler);
    gTerminateRequested.store(true);
}

bool kqunattendedMode(int argc, char** argv)
{
    bool unattended = false;
    if (argc < 3)
        return false;
    // Stopping at argc - 2 keeps the value after "--mode" inside argv: with argc 3, i is 1 and the
    // value is argv[2].
    for (int i = 1; i < argc - 1; ++i) {
        if (std::strcmp(argv[i], "--mode") != 0)
            continue;
        // Steps over the value too, so "--mode --mode unattended" yields false: the second
        // "--mode" is taken as the value of the first.
        ++i;
        if (std::strcmp(argv[i], "unattended") == 0)
            unattended = true;
    }
    return unattended;
}

static void quitMainLoop()
{
    if (mainLoop != nullptr)
        mainLoop->quit();
}

int kqmainmac(int argc, char** argv)
{
    void (*previous)(int) = signal(SIGTERM, kqterminate);
    // A failed signal call gives SIG_ERR, which must not be passed back to signal as a handler
    // later.
    gSigtermHandler = previous == SIG_ERR ? nullptr : previous;
    WIAutoUpdate::quitMainLoop = quitMainLoop;

    if (kqunattendedMode(argc, argv))
        return kqmain(argc, argv);

    // Without a display there is no application object; kqmain then runs on its own, as when
    // the application's interface cannot be loaded.
    Application* application = Application::sharedApplication();
    if (application == nullptr) {
        returnCode = kqmain(argc, argv);
        return returnCode;
    }
    KQApplicationDelegate delegate(argc, argv);
    application->setDelegate(&delegate);
    application->activateIgnoringOtherApps(true);
    application->run();
    // The delegate lives in this stack frame, so the application has to drop its pointer before
    // the function returns.
    application->setDelegate(nullptr);
    return returnCode;
}

int kqrunEditorWindow(VSTGUI::PluginGUIEditor& editor)
{
    ERect* editorRect = nullptr;
    if (!editor.getRect(&editorRect) || editorRect == nullptr)
        return 1;
    auto* window = new KQWindow(editorRect->right - editorRect->left, editorRect->bottom - editorRect->top,
                                "Orvanta Kitloom V" OV_VERSION, 1, true, false, "Icon");
    if (window->getPlatformView() == nullptr) {
        Logger::getInstance()->log(Logger::LOG_ERROR, "kqmain(): no display for the main window");
        std::fprintf(stderr, "OV-Kitloom: no display can be opened for the main window\n");
    }
    if (!editor.open(window->getPlatformView())) {
        delete window;
        return 0;
    }
    mainLoop = new KQMessageLoop(window);
    while (mainLoop != nullptr && mainLoop->run(true))
        editor.doIdleStuff();
    delete mainLoop;
    mainLoop = nullptr;
    editor.close();
    delete window;
    return 0;
}

int kqmain(int, char**)
{
    auto* editor = new WebInstallerUI();
    // A process that is root, or can become root, shows no window: the bundle is started anew,
    // as the user of the session.
    setuid(0);
    // A refused setuid leaves the user id as it was, so this test alone decides the route.
    if (getuid() == 0) {
        std::string appName;
        std::string oldAppName;
        std::string appDir;
        std::string exePath;
        WIAutoUpdate::GetBinaryPathAndName(appName, oldAppName, appDir, exePath);
        WIAutoUpdate::PerformRestart(exePath);
        delete editor;
        return 0;
    }
    const int code = kqrunEditorWindow(*editor);
    delete editor;
    return code;
}
