#include "platform/foundation/OpenCommand.h"

#include "platform/foundation/PropertyList.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Whom the new process runs as; prepared before fork, since the child may only make system calls.
struct Identity
{
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string name;
    std::string home;
};

// Without a usable plist name, "/Applications/Foo.app" gives the name "Foo" and the result
// "/Applications/Foo.app/Contents/MacOS/Foo". Whether that file exists is left for run to check.
std::string bundleExecutable(const std::string& bundle)
{
    PropertyList info;
    std::string name;
    if (info.readFile(bundle + "/Contents/Info.plist"))
        name = info.getString({"CFBundleExecutable"});
    // A name containing a slash is dropped too, because it could point outside Contents/MacOS.
    if (name.empty() || name.find('/') != std::string::npos) {
        const size_t slash = bundle.find_last_of('/');
        name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
            name.resize(name.size() - 4);
    }
    return bundle + "/Contents/MacOS/" + name;
}

// The session's user id from a variable that pkexec or sudo set; 0 (root) counts as none.
bool sessionUid(const char* variable, uid_t& uid)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0')
        return false;
    const char* end = text + std::strlen(text);
    unsigned long value = 0;
    const auto [stop, failure] = std::from_chars(text, end, value);
    // The whole text must be a number, so "1000x" is refused; the upper limit leaves out
    // 4294967295, which as a 32-bit uid_t is -1, the value system calls treat as no user.
    if (failure != std::errc() || stop != end || value == 0 || value > 0xFFFFFFFEul)
        return false;
    uid = static_cast<uid_t>(value);
    return true;
}

bool sessionIdentity(Identity& identity, std::string& error)
{
    // Effective or real root is enough to require a session user; with neither, identity.change
    // stays false and the process keeps its own user.
    if (geteuid() != 0 && getuid() != 0)
        return true;
    uid_t uid = 0;
    if (!sessionUid("PKEXEC_UID", uid) && !sessionUid("SUDO_UID", uid)) {
        error = "running as root and no session user (PKEXEC_UID, SUDO_UID) is known; not starting as root";
        return false;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        error = "the session user " + std::to_string(uid) + " is not in the password database";
        return false;
    }
    identity.change = true;
    identity.uid = entry.pw_uid;
    identity.gid = entry.pw_gid;
    identity.name = entry.pw_name;
    identity.home = entry.pw_dir != nullptr ? entry.pw_dir : "/";
    // getgrouplist takes the capacity in count and puts the number of groups there. A user in 80
    // groups fails the first call, which sets count to 80, and the second call then fits.
    int count = 64;
    identity.groups.resize(static_cast<size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, identity.groups.data(), &count) < 0) {
        identity.groups.resize(static_cast<size_t>(count));
        if (getgrouplist(entry.pw_name, entry.pw_gid, identity.groups.data(), &count) < 0)
            count = 0;
    }
    identity.groups.resize(static_cast<size_t>(count));
    return true;
}

// The current environment; a change of user gets that user's own HOME, USER and LOGNAME and
// loses the variables that name the elevated session.
std::vector<std::string> environmentFor(const Identity& identity)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (identity.change
            && (name == "HOME" || name == "USER" || name == "LOGNAME" || name == "PKEXEC_UID"
                || name.rfind("SUDO_", 0) == 0))
            continue;
        result.push_back(variable);
    }
    if (identity.change) {
        result.push_back("HOME=" + identity.home);
        result.push_back("USER=" + identity.name);
        result.push_back("LOGNAME=" + identity.name);
    }
    return result;
}

// Runs in the grandchild: only system calls from here on. Reports errno through `report` when
// the program could not be started.
[[noreturn]] void startProgram(const Identity& identity, const char* path, char* const* argv, char* const* envp,
                               int report)
{
    int failure = 0;
    setsid();
    // The order matters: once setuid has given up root, setgroups and setgid would no longer be
    // permitted. The closing setuid(0) must fail; if it succeeds, root could be regained, and that
    // counts as a failure.
    if (identity.change
        && (setgroups(identity.groups.size(), identity.groups.data()) != 0 || setgid(identity.gid) != 0
            || setuid(identity.uid) != 0 || setuid(0) == 0))
        failure = errno != 0 ? errno : EPERM;
    if (failure == 0 && identity.change && chdir(identity.home.c_str()) != 0)
        (void)chdir("/");
    if (failure == 0) {
        execve(path, argv, envp);
        failure = errno;
    }
    (void)write(report, &failure, sizeof failure);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(127);
}

} // namespace

int OpenCommand::run(const std::vector<std::string>& arguments, std::string& error)
{
    std::string bundle;
    for (const std::string& argument : arguments) {
        if (argument == "-n")
            continue;
        if (!argument.empty() && argument.front() == '-') {
            error = "unsupported option " + argument;
            return 1;
        }
        if (!bundle.empty()) {
            error = "more than one bundle given";
            return 1;
        }
        bundle = argument;
    }
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    if (bundle.empty()) {
        error = "no application bundle given";
        return 1;
    }
    const std::string executable = bundleExecutable(bundle);
    struct stat info
    {};
    if (stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "no executable " + executable;
        return 1;
    }
    Identity identity;
    if (!sessionIdentity(identity, error))
        return 1;

    const std::vector<std::string> environment = environmentFor(identity);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(executable.c_str()), nullptr};

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return 1;
    }
    // Two forks, so the new instance is nobody's child and leaves no zombie behind.
    const pid_t child = fork();
    if (child < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return 1;
    }
    if (child == 0) {
        close(report[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0)
            startProgram(identity, executable.c_str(), argv.data(), envp.data(), report[1]);
        if (grandchild < 0) {
            const int failure = errno;
            (void)write(report[1], &failure, sizeof failure);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        error = "cannot start " + executable + ": " + std::strerror(failure);
        return 1;
    }
    return 0;
}
