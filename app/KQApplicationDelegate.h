#pragma once

#include "platform/appkit/Application.h"

// Runs kqmain once the application has launched and stops the application when it returns. A
// quit request stops every message loop and is itself refused, so that kqmain shuts down in
// its own order. The GTK application has no application menu, so there are no menu titles to
// give the process name.
class KQApplicationDelegate : public ApplicationDelegate
{
public:
    KQApplicationDelegate(int argc, char** argv);

    void applicationDidFinishLaunching() override;
    TerminateReply applicationShouldTerminate() override;

private:
    int argc;
    char** argv;
};
