#pragma once

#include <string>

#include <sys/types.h>

// True when nobody but root and `owner` can change what lies in the folder or on the way to it:
// `path` is absolute without "." or ".." components, and every folder from "/" on, reached
// without following links, belongs to root or `owner` and can't be written by group or others,
// except that a folder on the way may be sticky (such as /tmp), where nobody moves another's
// entry. The folder itself is never sticky.
bool isGuardedFolder(const std::string& path, uid_t owner);
