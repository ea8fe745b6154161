#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One package listed in a download location's "fileinfo.json".
struct FileInfoEntry
{
    // Base name, format token, platform token and "ovpackage" joined by dots.
    std::string Package;
    // Plug-in bundles the package installs, relative to its format's install folder.
    std::vector<std::string> Filenames;
    std::string Notes;
    std::string Version;
    uint64_t Size = 0;
};

// The file list of one location: package base name -> package file name -> entry, both ordered
// byte-wise.
using FileInfoMap = std::map<std::string, std::map<std::string, FileInfoEntry>>;
