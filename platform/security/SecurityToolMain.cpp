// The `security` command of the bundle, for the authorization database:
//   security [-q] authorizationdb remove <right>
//   security [-q] authorizationdb write <right> <rule> <description>
// As root it works only in a system root of root's own (systemRootIsTrusted).
#include "platform/foundation/SystemRoot.h"
#include "platform/security/Authorization.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    // Comes before any argument is looked at, because as root the rights database is written below
    // this folder. Whoever else could change the folder would decide what is written where.
    if (geteuid() == 0 && !systemRootIsTrusted()) {
        std::fprintf(stderr, "security: the system root %s is not root's own\n", systemRoot().c_str());
        return 1;
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool quiet = false;
    // The option counts only in first place; elsewhere it makes the number of arguments wrong and
    // leads to the usage text.
    if (!arguments.empty() && arguments.front() == "-q") {
        quiet = true;
        arguments.erase(arguments.begin());
    }
    AuthorizationRef authorization = nullptr;
    if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &authorization) != 0)
        return 1;
    // Stays errSecParam when no command matches. The two calls return the same status for a bad
    // right name or an unknown rule, so those print the usage and exit with 2 as well, even with
    // -q.
    OSStatus status = errSecParam;
    if (arguments.size() == 3 && arguments[0] == "authorizationdb" && arguments[1] == "remove")
        status = AuthorizationRightRemove(authorization, arguments[2].c_str());
    else if (arguments.size() == 5 && arguments[0] == "authorizationdb" && arguments[1] == "write")
        status = AuthorizationRightSet(authorization, arguments[2].c_str(), arguments[3].c_str(), arguments[4].c_str(),
                                       nullptr, nullptr);
    AuthorizationFree(authorization, kAuthorizationFlagDefaults);
    if (status == errSecParam) {
        std::fprintf(stderr,
                     "usage: security [-q] authorizationdb remove <right> | write <right> <rule> <description>\n");
        return 2;
    }
    // Refusals exit with 1. For AuthorizationRightSet, waiting behind pkexec, only 0 counts as
    // success.
    if (status != errAuthorizationSuccess) {
        if (!quiet)
            std::fprintf(stderr, "security: the authorization database refused (%d)\n", status);
        return 1;
    }
    if (!quiet)
        std::printf("YES (0)\n");
    return 0;
}
