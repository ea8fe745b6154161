// The `launchctl` command of the bundle:
//   launchctl unload <launchd list>          stops the job and removes its bus activation
//   launchctl bless <helper> <label> [root]  installs a helper (SMJobBless's privileged step)
#include "platform/servicemanagement/LaunchDaemonJob.h"
#include "platform/servicemanagement/ServiceManagement.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "unload" && argc == 3) {
        if (LaunchDaemonJob::unload(argv[2]))
            return 0;
        std::fprintf(stderr, "launchctl: could not unload %s\n", argv[2]);
        return 1;
    }
    if (command == "bless" && (argc == 4 || argc == 5)) {
        if (geteuid() != 0) {
            std::fprintf(stderr, "launchctl: bless needs root\n");
            return 1;
        }
        if (argc == 5)
            setenv("OV_SYSTEM_ROOT", argv[4], 1);
        const std::string label = argv[3];
        std::string launchdPlist;
        std::string error;
        // The helper's own lists must carry the label; the client was checked by the caller.
        if (!SMHelperLaunchdList(argv[2], label, launchdPlist, &error)) {
            std::fprintf(stderr, "launchctl: %s\n", error.c_str());
            return 1;
        }
        return LaunchDaemonJob::install(argv[2], label, launchdPlist) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: launchctl unload <plist> | bless <helper> <label> [root]\n");
    return 2;
}
