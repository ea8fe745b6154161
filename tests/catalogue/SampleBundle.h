/*
 * Builds small property lists, as XML or in Apple's binary form, and writes one into a folder laid
 * out like a macOS bundle. The two builders return bytes and touch no file; makeBundle puts such
 * bytes on disk, so a test can pair either form with any path.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

// Plug-in bundles on disk for the installed-status tests: a folder with Contents/Info.plist.

inline std::string xmlInfoPlist(const std::optional<std::string>& version)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>CFBundleIdentifier</key>\n\t<string>com.orvanta.sample</string>\n";
    // Without a version the key is left out altogether, which is not the same as an empty value.
    if (version)
        text += "\t<key>CFBundleShortVersionString</key>\n\t<string>" + *version + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

// A binary list ("bplist00") holding one dictionary with one string member; both texts ASCII and
// shorter than 256 bytes.
inline std::string binaryInfoPlist(const std::string& key, const std::string& value)
{
    // The marker's low four bits hold a length below 15. From 15 on they are all set, and a
    // one-byte integer object with the length follows: 5 characters start with 55, 20 characters
    // with 5F 10 14.
    const auto stringObject = [](const std::string& text) {
        std::string object;
        if (text.size() < 15) {
            object.push_back(static_cast<char>(0x50 | text.size()));
        } else {
            object.push_back(static_cast<char>(0x5F));
            object.push_back(static_cast<char>(0x10));
            object.push_back(static_cast<char>(text.size()));
        }
        return object + text;
    };
    std::string data = "bplist00";
    const size_t dictionary = data.size();
    // One pair: the key is object 1 and the value object 2, counted by their place in the offset
    // table below.
    data += std::string("\xD1\x01\x02", 3);
    const size_t keyObject = data.size();
    data += stringObject(key);
    const size_t valueObject = data.size();
    data += stringObject(value);
    const size_t offsetTable = data.size();
    // Offsets take one byte, so the value must begin below 256. With a 26-character key the three
    // offsets are 8, 11 and 40.
    data.push_back(static_cast<char>(dictionary));
    data.push_back(static_cast<char>(keyObject));
    data.push_back(static_cast<char>(valueObject));
    // Starts the trailer, which must be exactly 32 bytes at the end of the data: 6 + 1 + 1 and
    // three 8-byte numbers.
    data += std::string(6, '\0');
    data.push_back(1); // offset size
    data.push_back(1); // object reference size
    const auto bigEndian64 = [&data](uint64_t number) {
        for (int shift = 56; shift >= 0; shift -= 8)
            data.push_back(static_cast<char>((number >> shift) & 0xff));
    };
    // Number of objects, index of the top object, and where the offset table starts.
    bigEndian64(3);
    bigEndian64(0);
    bigEndian64(offsetTable);
    return data;
}

// Makes `folder` a bundle whose Info.plist holds `plist`.
inline void makeBundle(const std::string& folder, const std::string& plist)
{
    std::filesystem::create_directories(folder + "/Contents");
    // The temporary stream closes at the end of the statement, so the list is complete on return.
    // An existing list is replaced.
    std::ofstream(folder + "/Contents/Info.plist", std::ios::binary) << plist;
}
