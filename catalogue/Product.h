#pragma once

#include "catalogue/InstalledInfo.h"
#include "catalogue/PackageFormat.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CKQWICheckboxOnOffButton;
struct DownloadLocation;
namespace VSTGUI {
class CBitmap;
}

// One product of the catalogue. Copied and moved member-wise; the pointers are not owned and are
// copied as they are.
class Product
{
public:
    // `name` and `key` keep at most 63 characters.
    Product(int32_t id, const char* name, const char* key, bool hidden, bool published, int32_t vendorId);

    int32_t id = -1;
    char name[64] = {};
    // The first package base name, or the name when the catalogue gives no alias.
    char key[64] = {};
    // The catalogue's list description.
    std::string text;
    // Marked for download by the selection page.
    bool selected = false;
    CKQWICheckboxOnOffButton* checkbox = nullptr;

    // 0 no statement, 1 Windows 64-bit, 2 Windows 64-bit and 32-bit.
    int32_t winCode = 0;
    // 3 no statement, 4 Mac 64-bit universal, 5 Mac 64-bit Intel, 6 Mac Intel 64 and 32-bit.
    int32_t macCode = 3;
    // Each id at most once, in the order added.
    std::vector<PackageFormat> packageFormats;
    bool hidden = true;
    bool published = false;
    std::vector<int32_t> formatIds;
    std::vector<std::string> packageBaseNames;
    std::set<int32_t> installedPackageFormats;
    // By PackageFormat id.
    std::map<int32_t, InstalledInfo> installed;
    int32_t vendorId = -1;
    std::string imageUrl;
    std::string imageHash;
    // Points into WebInstallerData::downloadLocations; invalid once the lists are rebuilt.
    DownloadLocation* downloadLocation = nullptr;
    VSTGUI::CBitmap* image = nullptr;
    bool hasAaxDsp = false;
};
