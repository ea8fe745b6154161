#pragma once

#include <string>
#include <vector>

// The system's `open` command for application bundles: `open -n <bundle>` starts the bundle's
// executable (Contents/Info.plist's CFBundleExecutable, else Contents/MacOS/<name without
// ".app">) as a new, independent process without arguments. Options other than -n are refused;
// without -n the bundle is started all the same, since no running instance is looked for.
//
// A process running as root never starts the new instance as root: it starts it as the user who
// began the session (PKEXEC_UID, else SUDO_UID), with that user's groups, HOME, USER and LOGNAME.
// With no such user nothing is started.
class OpenCommand
{
public:
    // 0 when the program was started (exec succeeded), 1 otherwise with the reason in `error`.
    static int run(const std::vector<std::string>& arguments, std::string& error);
};
