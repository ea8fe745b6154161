#pragma once

#include <cstdint>
#include <string>

// The launchd job of a privileged helper, on bus activation: the executable in
// /Library/PrivilegedHelperTools, its launchd list in /Library/LaunchDaemons, and for the bus an
// activation file (the bus starts the helper as root on the first call to its name) and a
// policy file (only root may own the name; everyone may send to that one destination). All paths
// lie below the system root. Every operation needs root.
class LaunchDaemonJob
{
public:
    static std::string helperPath(const std::string& label);
    static std::string launchdPlistPath(const std::string& label);
    static std::string activationFilePath(const std::string& label);
    static std::string policyFilePath(const std::string& label);

    // Well above the helper's size in any build.
    static constexpr uint64_t kMaxHelperSize = 256ull << 20;

    // The bytes of the helper executable at `path`, read through one descriptor; false for
    // anything but a regular file of up to kMaxHelperSize bytes read to its end.
    static bool readHelper(const std::string& path, std::string& image);
    // Installs the helper from its bytes: writes the executable, its launchd list and bus
    // files, stops a running old instance and reloads the bus. False when a file cannot be
    // written (what was written stays).
    static bool installImage(const std::string& helperImage, const std::string& label, const std::string& launchdPlist);
    // installImage with the bytes of the file at `helperSource`.
    static bool install(const std::string& helperSource, const std::string& label, const std::string& launchdPlist);
    // `launchctl unload`: stops the job named by the launchd list's Label and removes its bus
    // files; the list itself stays. False when the list cannot be read.
    static bool unload(const std::string& launchdPlistPath);
    // Ends the process owning the label's bus name, when it runs the installed helper.
    static void stop(const std::string& label);
    // Makes the bus read its service and policy folders again.
    static bool reloadBus();
};
