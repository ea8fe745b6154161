#pragma once

#include <string>

// Every absolute system path ("/Library/...", "/Applications/...", "/tmp") goes through here, so
// that tests and the demo run inside a folder of their own. The root comes from OV_SYSTEM_ROOT;
// unset or empty means "/". Paths that are not absolute are returned unchanged.
std::string systemRootPath(const std::string& absolutePath);

// The root itself without a trailing slash; empty for "/".
std::string systemRoot();
