#include "tests/support/ProgramRun.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A program that ends without reading all of its input must not end the test with SIGPIPE:
// the signal is held back on this thread while it writes, and a pending one is taken away.
class HeldBrokenPipe
{
public:
    HeldBrokenPipe()
    {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    }

    ~HeldBrokenPipe()
    {
        const timespec none{};
        while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }

private:
    sigset_t pipeSignal;
    sigset_t saved;
};

// Feeds the input and collects the output at the same time, so that neither side waits for the
// other when both are larger than a pipe holds.
void exchange(int toChild, int fromChild, const std::string& input, std::string& output)
{
    size_t written = 0;
    if (input.empty()) {
        close(toChild);
        toChild = -1;
    }
    char buffer[4096];
    while (fromChild >= 0) {
        pollfd ends[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
        if (poll(ends, toChild >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (toChild >= 0 && (ends[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            // Writable means room for PIPE_BUF bytes: no more, so that the write never blocks.
            const size_t piece = std::min<size_t>(input.size() - written, PIPE_BUF);
            const ssize_t count = write(toChild, input.data() + written, piece);
            if (count > 0)
                written += static_cast<size_t>(count);
            if ((count < 0 && errno != EINTR) || written == input.size()) {
                close(toChild);
                toChild = -1;
            }
        }
        if ((ends[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            const ssize_t count = read(fromChild, buffer, sizeof buffer);
            if (count > 0) {
                output.append(buffer, static_cast<size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            close(fromChild);
            fromChild = -1;
        }
    }
    if (toChild >= 0)
        close(toChild);
    if (fromChild >= 0)
        close(fromChild);
}

} // namespace

ProgramRun runProgram(std::vector<std::string> arguments, const std::string& user, const std::string& input)
{
    ProgramRun run;
    if (arguments.empty())
        return run;
    if (!user.empty())
        arguments.insert(arguments.begin(),
                         {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Close-on-exec, so that no other child started meanwhile holds an end open.
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return run;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    {
        // Only after the spawn: the child gets the caller's signal mask.
        const HeldBrokenPipe held;
        exchange(in[1], out[0], input, run.output);
    }
    if (spawned != 0)
        return run;
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}
