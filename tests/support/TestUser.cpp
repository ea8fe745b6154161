/*
 * Chooses the account by the effective user id: a caller other than root keeps its own, while root
 * gets a dedicated one that is looked up, created when absent and looked up again.
 */
#include "tests/support/TestUser.h"

#include "tests/support/ProgramRun.h"

#include <pwd.h>
#include <unistd.h>

bool unprivilegedUser(TestUser& user, std::string& error)
{
    if (geteuid() != 0) {
        // The change flag and the ids keep their defaults here. A caller without a password entry
        // gets an empty name and home, and still success.
        const passwd* self = getpwuid(geteuid());
        user.name = self != nullptr ? self->pw_name : "";
        user.home = self != nullptr ? self->pw_dir : "";
        return true;
    }
    // The name tests/support/system-bus.sh gives it; another test may be creating it meanwhile.
    const char* name = "kqhelpertest";
    // The exit status is not used: the second lookup decides, so an account made first by another
    // process counts too.
    if (getpwnam(name) == nullptr)
        runProgram({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                    "/usr/sbin/nologin", name});
    const passwd* account = getpwnam(name);
    if (account == nullptr) {
        error = std::string("cannot create the user ") + name;
        return false;
    }
    user.change = true;
    user.uid = account->pw_uid;
    user.gid = account->pw_gid;
    user.name = name;
    user.home = account->pw_dir;
    return true;
}
