#include "app/KQApplicationDelegate.h"

#include "app/KQMain.h"
#include "app/KQMessageLoop.h"

KQApplicationDelegate::KQApplicationDelegate(int argumentCount, char** arguments) : argc(argumentCount), argv(arguments)
{}

void KQApplicationDelegate::applicationDidFinishLaunching()
{
    // Blocks here for the whole session; kqmainmac returns the stored code.
    returnCode = kqmain(argc, argv);
    if (Application* application = Application::current())
        application->stop();
}

ApplicationDelegate::TerminateReply KQApplicationDelegate::applicationShouldTerminate()
{
    for (KQMessageLoop* loop : gMessageLoopList)
        loop->quit();
    return TerminateCancel;
}
