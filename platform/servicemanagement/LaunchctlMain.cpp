// The `launchctl` command of the bundle:
//   launchctl unload <launchd list>                   stops the job and removes its bus activation
//   launchctl bless <helper> <label> <sha256> [root]  installs a helper (SMJobBless's privileged
//                                                     step) when its bytes have that digest
// As root it works only in a system root of root's own (systemRootIsTrusted).
#include "platform/foundation/SystemRoot.h"
#include "platform/servicemanagement/LaunchDaemonJob.h"
#include "platform/servicemanagement/ServiceManagement.h"
#include "platform/xpc/XPCCodeRequirement.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

// Reads the helper once and installs exactly the bytes that were checked, whatever happens to
// the file meanwhile.
static int bless(const std::string& helper, const std::string& label, const std::string& digest)
{
    std::string image;
    if (!LaunchDaemonJob::readHelper(helper, image)) {
        std::fprintf(stderr, "launchctl: cannot read %s\n", helper.c_str());
        return 1;
    }
    if (XPCCodeRequirement::digestOfData(image.data(), image.size()) != digest) {
        std::fprintf(stderr, "launchctl: %s is not the helper that was checked\n", helper.c_str());
        return 1;
    }
    std::string launchdPlist;
    std::string error;
    // The helper's own lists must carry the label; the client was checked by the caller.
    if (!SMHelperLaunchdList(image, label, launchdPlist, &error)) {
        std::fprintf(stderr, "launchctl: %s\n", error.c_str());
        return 1;
    }
    return LaunchDaemonJob::installImage(image, label, launchdPlist) ? 0 : 1;
}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "bless" && argc == 6)
        setenv("OV_SYSTEM_ROOT", argv[5], 1);
    if (geteuid() == 0 && !systemRootIsTrusted()) {
        std::fprintf(stderr, "launchctl: the system root %s is not root's own\n", systemRoot().c_str());
        return 1;
    }
    if (command == "unload" && argc == 3) {
        if (LaunchDaemonJob::unload(argv[2]))
            return 0;
        std::fprintf(stderr, "launchctl: could not unload %s\n", argv[2]);
        return 1;
    }
    if (command == "bless" && (argc == 5 || argc == 6)) {
        if (geteuid() != 0) {
            std::fprintf(stderr, "launchctl: bless needs root\n");
            return 1;
        }
        return bless(argv[2], argv[3], argv[4]);
    }
    std::fprintf(stderr, "usage: launchctl unload <plist> | bless <helper> <label> <sha256> [root]\n");
    return 2;
}
