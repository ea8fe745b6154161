#pragma once

#include <cstdint>

// A server and folder from which package files and the file list are fetched. Fixed size,
// copied by value.
struct DownloadLocation
{
    // The catalogue's id, -1 when none; equals the location's position in a well-formed catalogue.
    int32_t id = -1;
    // At most 63 characters, NUL-terminated.
    char name[64] = {};
    // Host name without scheme, at most 2,047 characters.
    char host[2048] = {};
    // Folder holding the packages and "fileinfo.json", ending in "/"; at most 2,047 characters.
    char folder[2048] = {};
};
