#pragma once

#include <string>

#include <sys/types.h>

// Replaces the file at `path` with `contents` and permission bits `mode`: writes a new file
// beside it ("<path>.new", made afresh and exclusively, so that nothing planted there, a link
// or another's file, is ever opened or written through) and renames it into place, so that a
// reader never sees half a file. False, with the old file left as it was, on any failure.
bool replaceFileContents(const std::string& path, const std::string& contents, mode_t mode);
