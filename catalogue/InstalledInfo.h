#pragma once

#include <string>

// One installed package of a product.
struct InstalledInfo
{
    // The listed version is newer than the installed one.
    bool updateAvailable = false;
    // Empty when no version was read.
    std::string installedVersion;
    // Full path of the installed bundle that was found.
    std::string installedPath;
    // File name of the package this record belongs to.
    std::string packageName;
};
