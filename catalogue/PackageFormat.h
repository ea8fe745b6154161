#pragma once

#include <map>
#include <string>

// One package key of a product (format token, ".", platform token) with its id, 0 to 23.
class PackageFormat
{
public:
    // `name` is the key of `id`, or "undefined" for an id without one (0, or out of range).
    explicit PackageFormat(int id);

    std::string name;
    int id = 0;

    // Filled before main and never changed. toStringMap and fromStringMap hold the 23 keys;
    // the two further tables also hold id 0 (format type -1, platform -1).
    static const std::map<int, std::string> toStringMap;
    static const std::map<std::string, int> fromStringMap;
    // Id to install location code (1 AU, 2 AAX, 3 VST 2, 4 VST 3).
    static const std::map<int, int> packageFormatToFormatType;
    // Id to target platform code (0 Mac, 2 Windows 64-bit, 3 Windows 32-bit).
    static const std::map<int, int> packageFormatToPlatform;
};
