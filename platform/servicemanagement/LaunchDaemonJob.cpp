#include "platform/servicemanagement/LaunchDaemonJob.h"

#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemRoot.h"
#include "platform/security/ProcessIdentity.h"

#include <gio/gio.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A label becomes a bus name and file names: letters, digits, '.', '-' and '_', with a dot.
static bool isValidLabel(const std::string& label)
{
    if (label.empty() || label.size() > 200 || label.front() == '.' || label.find('.') == std::string::npos)
        return false;
    for (const char c : label) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                             || c == '-' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

std::string LaunchDaemonJob::helperPath(const std::string& label)
{
    // None of the four path builders checks the label; install, stop and unload test it before
    // they act on a path.
    return systemRootPath("/Library/PrivilegedHelperTools/" + label);
}

std::string LaunchDaemonJob::launchdPlistPath(const std::string& label)
{
    return systemRootPath("/Library/LaunchDaemons/" + label + ".plist");
}

std::string LaunchDaemonJob::activationFilePath(const std::string& label)
{
    return systemRootPath("/usr/share/dbus-1/system-services/" + label + ".service");
}

std::string LaunchDaemonJob::policyFilePath(const std::string& label)
{
    return systemRootPath("/usr/share/dbus-1/system.d/" + label + ".conf");
}

// Writes beside the target and renames (replaceFileContents), so the bus never reads half a
// file and root never writes through an entry planted beside it.
static bool writeFile(const std::string& path, const std::string& contents, mode_t mode)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return replaceFileContents(path, contents, mode);
}

bool LaunchDaemonJob::readHelper(const std::string& path, std::string& image)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {};
    bool complete = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
                    && static_cast<uint64_t>(info.st_size) <= kMaxHelperSize;
    if (complete)
        image.assign(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (complete && done < image.size()) {
        const ssize_t got = pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        complete = got > 0;
        if (complete)
            done += static_cast<size_t>(got);
    }
    close(fd);
    return complete;
}

// Returns the shared connection with a reference that the caller must release, or null when the
// bus cannot be reached.
static GDBusConnection* systemBus()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    g_clear_error(&error);
    return bus;
}

static GVariant* callBus(GDBusConnection* bus, const char* method, GVariant* parameters, const char* replyType)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, parameters, G_VARIANT_TYPE(replyType),
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    g_clear_error(&error);
    return reply;
}

// A call that fails counts as "no owner", so the wait in stop ends instead of running on without a
// bus.
static bool nameHasOwner(GDBusConnection* bus, const std::string& name)
{
    GVariant* reply = callBus(bus, "NameHasOwner", g_variant_new("(s)", name.c_str()), "(b)");
    gboolean owned = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

bool LaunchDaemonJob::reloadBus()
{
    GDBusConnection* bus = systemBus();
    if (bus == nullptr)
        return false;
    // Even the empty "()" reply is an object to release; null alone means failure.
    GVariant* reply = callBus(bus, "ReloadConfig", nullptr, "()");
    g_object_unref(bus);
    if (reply == nullptr)
        return false;
    g_variant_unref(reply);
    return true;
}

void LaunchDaemonJob::stop(const std::string& label)
{
    if (!isValidLabel(label))
        return;
    GDBusConnection* bus = systemBus();
    if (bus == nullptr)
        return;
    GVariant* reply = callBus(bus, "GetConnectionUnixProcessID", g_variant_new("(s)", label.c_str()), "(u)");
    // Stays 0 when the name has no owner, because the bus then answers with an error.
    guint32 pid = 0;
    if (reply != nullptr) {
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
    }
    // Only the installed helper is ended (a replaced file reads as "<path> (deleted)").
    const std::string installed = helperPath(label);
    // A pid of 0 would make kill signal the caller's own process group, and 1 is the init process.
    // rfind at position 0 is a prefix test, which lets the "(deleted)" form match too.
    if (pid > 1 && processExecutablePath(static_cast<pid_t>(pid)).rfind(installed, 0) == 0) {
        kill(static_cast<pid_t>(pid), SIGTERM);
        // 60 waits of 50 ms give the helper about 3 seconds to exit on SIGTERM; the loop ends as
        // soon as the name is free.
        for (int i = 0; i < 60 && nameHasOwner(bus, label); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (nameHasOwner(bus, label))
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
    g_object_unref(bus);
}

bool LaunchDaemonJob::install(const std::string& helperSource, const std::string& label,
                              const std::string& launchdPlist)
{
    std::string image;
    return readHelper(helperSource, image) && installImage(image, label, launchdPlist);
}

bool LaunchDaemonJob::installImage(const std::string& helperImage, const std::string& label,
                                   const std::string& launchdPlist)
{
    const std::string installed = helperPath(label);
    // The bus splits its Exec line at blanks and quotes.
    if (!isValidLabel(label) || installed.find_first_of(" \t\n\"'\\") != std::string::npos)
        return false;
    stop(label);
    const std::string activation = "[D-BUS Service]\nName=" + label + "\nExec=" + installed + "\nUser=root\n";
    const std::string policy = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig>\n"
                               "  <policy user=\"root\">\n"
                               "    <allow own=\""
                               + label
                               + "\"/>\n"
                                 "  </policy>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\""
                               + label
                               + "\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
    const mode_t readable = 0644;
    if (!writeFile(installed, helperImage, 0544) || !writeFile(launchdPlistPath(label), launchdPlist, readable)
        || !writeFile(policyFilePath(label), policy, readable)
        || !writeFile(activationFilePath(label), activation, readable))
        return false;
    return reloadBus();
}

// The parameter hides the member function of the same name inside this body.
bool LaunchDaemonJob::unload(const std::string& launchdPlistPath)
{
    PropertyList list;
    if (!list.readFile(systemRootPath(launchdPlistPath)))
        return false;
    const std::string label = list.getString({"Label"});
    if (!isValidLabel(label))
        return false;
    std::error_code error;
    // Removing a file that does not exist is no error, so unloading twice does no harm.
    std::filesystem::remove(activationFilePath(label), error);
    std::filesystem::remove(policyFilePath(label), error);
    // Without its activation file the bus cannot start the helper again while it stops.
    reloadBus();
    stop(label);
    return reloadBus();
}
