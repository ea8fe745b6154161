#pragma once

#include <string>

// The "Contents" folder of the bundle holding the running executable (found from
// /proc/self/exe); empty when the program lies in no bundle.
std::string bundleContentsPath();

// Stand-ins of the system's commands (launchctl, security, rm) ship in the bundle's
// Contents/Library/Commands folder; empty when the program lies in no bundle.
std::string bundleCommandPath(const std::string& name);
