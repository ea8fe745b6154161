#include "catalogue/PackageFormat.h"

namespace {

// One row feeds all four maps, so a new key needs only a new row. Ids and keys must stay unique,
// since emplace keeps the first entry and silently drops a later duplicate.
struct PackageKey
{
    int id;
    const char* key;
    int formatType;
    int platform;
};

// Platform codes: 0 Mac, 2 Windows 64-bit, 3 Windows 32-bit. Format types: 1 AU, 2 AAX,
// 3 VST 2, 4 VST 3.
const PackageKey packageKeys[] = {
    {1, "aaxdsp.win", 2, 3},         {2, "aaxdsp.win64", 2, 2},   {3, "aaxdsp.mac", 2, 0},
    {4, "aaxdsp.mac64", 2, 0},       {5, "aaxdsp.mac64u2", 2, 0}, {6, "aaxnative.win", 2, 3},
    {7, "aaxnative.win64", 2, 2},    {8, "aaxnative.mac", 2, 0},  {9, "aaxnative.mac64", 2, 0},
    {10, "aaxnative.mac64u2", 2, 0}, {11, "vst2.mac", 3, 0},      {12, "vst2.mac64", 3, 0},
    {13, "vst2.mac64u2", 3, 0},      {14, "vst2.win32", 3, 3},    {15, "vst2.win64", 3, 2},
    {16, "vst3.mac", 4, 0},          {17, "vst3.mac64", 4, 0},    {18, "vst3.mac64u2", 4, 0},
    {19, "vst3.win32", 4, 3},        {20, "vst3.win64", 4, 2},    {21, "au.mac", 1, 0},
    {22, "au.mac64", 1, 0},          {23, "au.mac64u2", 1, 0},
};

std::map<int, std::string> makeToStringMap()
{
    std::map<int, std::string> map;
    for (const PackageKey& entry : packageKeys)
        map.emplace(entry.id, entry.key);
    return map;
}

std::map<std::string, int> makeFromStringMap()
{
    std::map<std::string, int> map;
    for (const PackageKey& entry : packageKeys)
        map.emplace(entry.key, entry.id);
    return map;
}

std::map<int, int> makeFormatTypeMap()
{
    std::map<int, int> map{{0, -1}};
    for (const PackageKey& entry : packageKeys)
        map.emplace(entry.id, entry.formatType);
    return map;
}

std::map<int, int> makePlatformMap()
{
    // Several ids share a platform, such as 3, 4 and 5 for Mac, so this map cannot be reversed.
    std::map<int, int> map{{0, -1}};
    for (const PackageKey& entry : packageKeys)
        map.emplace(entry.id, entry.platform);
    return map;
}

} // namespace

// Globals of other source files may be constructed before these maps, so they must not build a
// PackageFormat.
const std::map<int, std::string> PackageFormat::toStringMap = makeToStringMap();
const std::map<std::string, int> PackageFormat::fromStringMap = makeFromStringMap();
const std::map<int, int> PackageFormat::packageFormatToFormatType = makeFormatTypeMap();
const std::map<int, int> PackageFormat::packageFormatToPlatform = makePlatformMap();

PackageFormat::PackageFormat(int formatId) : id(formatId)
{
    const auto found = toStringMap.find(formatId);
    name = found != toStringMap.end() ? found->second : "undefined";
}
