#include "platform/foundation/ChildProcess.h"

#include <cerrno>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int runChildProcess(const std::vector<std::string>& arguments, const std::vector<ChildDescriptor>& kept)
{
    if (arguments.empty())
        return childNotStarted;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return childNotStarted;
    // A descriptor duplicated onto its own number loses close-on-exec as well.
    bool prepared = true;
    for (const ChildDescriptor& descriptor : kept)
        prepared =
            prepared && posix_spawn_file_actions_adddup2(&actions, descriptor.descriptor, descriptor.inChild) == 0;
    pid_t child = 0;
    const bool started = prepared && posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return childNotStarted;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return childNotStarted;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : childKilled;
}
