#pragma once

#include <cstdint>
#include <string>

struct WebReply;

// Fills `reply` with the file at `relativePath` (decoded, '/'-separated) below `folder`, streamed
// with its length; a package file (.ovpackage) at about `bytesPerSecond` when that is not 0,
// everything else at once. False when the path leaves the folder (through "..", or a link
// pointing outside), or names no regular file.
bool replyWithStaticFile(const std::string& folder, const std::string& relativePath, WebReply& reply,
                         uint64_t bytesPerSecond = 0);
