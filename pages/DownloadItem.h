#pragma once

#include <cstdint>
#include <string>

// One package file the download worker fetches.
struct DownloadItem
{
    // The id of the download location, also the index of its file list.
    int serverIndex = 0;
    std::string host;
    // The request path is the folder followed directly by the file name.
    std::string folder;
    std::string file;
    // Shown while it downloads and kept with the written file.
    std::string label;
    // Bytes, from the location's file list; 0 until looked up.
    uint64_t size = 0;
};
