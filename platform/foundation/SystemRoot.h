#pragma once

#include <string>

// Every absolute system path ("/Library/...", "/Applications/...", "/tmp") goes through here, so
// that tests and the demo run inside a folder of their own. The root comes from OV_SYSTEM_ROOT;
// unset or empty means "/". Paths that are not absolute are returned unchanged.
std::string systemRootPath(const std::string& absolutePath);

// The root itself without a trailing slash; empty for "/".
std::string systemRoot();

// For a program that runs as root on another user's behalf (started through pkexec, which hands
// the root on): true when no root is set, or when the root is a folder that only root can
// change (isGuardedFolder with root as the owner). Such a program refuses
// to work in any other root, so that another user's folder never becomes where root writes.
bool systemRootIsTrusted();
