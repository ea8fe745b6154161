#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Package images of the sample catalogue, made with the package writer: each holds a folder
// tree in the shape of a macOS bundle, with a Contents/Info.plist that carries the version.
class SamplePlugin
{
public:
    // One plug-in bundle `bundleName` ("Alpha.vst3") for an install location and a target
    // platform; Windows bundles hold their binary below Contents/x86_64-win or x86-win. With
    // `impulseBytes` above 0 the bundle also holds Contents/Resources/Impulse Response.wav of
    // about that size.
    static std::vector<uint8_t> plugin(const std::string& bundleName, const std::string& displayName,
                                       const std::string& version, int location, int platform, size_t impulseBytes,
                                       std::string& error);
    // The custom files (a presets folder) and the manual of a product, for the maker's folder.
    static std::vector<uint8_t> customFiles(const std::string& baseName, std::string& error);
    static std::vector<uint8_t> manual(const std::string& baseName, std::string& error);
    // The application bundle "OV-Kitloom.app" of the given version, installed into the
    // application folder by the self-update.
    static std::vector<uint8_t> application(const std::string& version, const std::string& build, std::string& error);

    static std::string infoPlist(const std::string& identifier, const std::string& name, const std::string& version,
                                 const std::string& build, const std::string& executable);
};
