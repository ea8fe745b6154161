#include "tools/samplecatalogue/SamplePlugin.h"

#include "tools/package/KQPackageWriter.h"
#include "webservice/XMLText.h"

#include <cmath>
#include <cstring>

namespace {

// Bytes that stand in for a plug-in binary: a marker line and some noise, so that packages
// differ in size and content. The same name always gives the same bytes.
std::vector<uint8_t> binaryFor(const std::string& name, const std::string& version)
{
    // An FNV-1a hash of name and version seeds the noise. The arithmetic wraps at 32 bits, and
    // reading the characters as unsigned keeps bytes above 127 from being sign-extended.
    uint32_t state = 2166136261u;
    for (unsigned char c : name + version)
        state = (state ^ c) * 16777619u;
    const std::string marker = "sample plug-in binary: " + name + " " + version + "\n";
    std::vector<uint8_t> bytes(marker.begin(), marker.end());
    // Gives 1024 to 5119 bytes after the marker, depending on the hash.
    const size_t noise = 1024 + state % 4096;
    for (size_t i = 0; i < noise; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The generator advances on every pass, but just one byte in four is taken from it; the
        // others run through the letters A to W.
        bytes.push_back(static_cast<uint8_t>(i % 4 == 0 ? state : 'A' + i % 23));
    }
    return bytes;
}

void putLittle(std::vector<uint8_t>& bytes, uint32_t value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A stereo 48 kHz impulse response in 32-bit float WAVE: noise under an exponential decay. The
// float samples' low bytes are as good as random, so a package's LZ coding cannot shrink it.
std::vector<uint8_t> impulseResponse(const std::string& name, size_t size)
{
    constexpr uint32_t rate = 48000;
    constexpr uint32_t frameBytes = 8;
    const uint32_t frames = static_cast<uint32_t>(size > 44 ? (size - 44) / frameBytes : 1);
    const uint32_t dataBytes = frames * frameBytes;
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + dataBytes);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    putLittle(bytes, 36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittle(bytes, 16, 4);
    putLittle(bytes, 3, 2); // IEEE float
    putLittle(bytes, 2, 2);
    putLittle(bytes, rate, 4);
    putLittle(bytes, rate * frameBytes, 4);
    putLittle(bytes, frameBytes, 2);
    putLittle(bytes, 32, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    putLittle(bytes, dataBytes, 4);

    uint32_t state = 2166136261u;
    for (unsigned char c : name)
        state = (state ^ c) * 16777619u;
    state |= 1;
    // Down to about -60 dB at the end.
    const double decay = std::exp(std::log(0.001) / frames);
    double envelope = 1.0;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < 2; ++channel) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const float sample = static_cast<float>(envelope * (static_cast<int32_t>(state) / 2147483648.0));
            uint32_t word;
            std::memcpy(&word, &sample, sizeof word);
            putLittle(bytes, word, 4);
        }
        envelope *= decay;
    }
    return bytes;
}

// Keeps the characters a bundle identifier may hold and drops the rest without a substitute, so "A
// b_c.vst3" becomes "Abc.vst3". Names that differ just in dropped characters end up equal.
std::string identifierPart(const std::string& text)
{
    std::string part;
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            part += c;
    }
    return part;
}

} // namespace

std::string SamplePlugin::infoPlist(const std::string& identifier, const std::string& name, const std::string& version,
                                    const std::string& build, const std::string& executable)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>"
           + xmlEscaped(executable)
           + "</string>\n"
             "\t<key>CFBundleIdentifier</key>\n\t<string>"
           + xmlEscaped(identifier)
           + "</string>\n"
             "\t<key>CFBundleName</key>\n\t<string>"
           + xmlEscaped(name)
           + "</string>\n"
             "\t<key>CFBundlePackageType</key>\n\t<string>BNDL</string>\n"
             "\t<key>CFBundleShortVersionString</key>\n\t<string>"
           + xmlEscaped(version)
           + "</string>\n"
             "\t<key>CFBundleVersion</key>\n\t<string>"
           + xmlEscaped(build)
           + "</string>\n"
             "</dict>\n</plist>\n";
}

std::vector<uint8_t> SamplePlugin::plugin(const std::string& bundleName, const std::string& displayName,
                                          const std::string& version, int location, int platform, size_t impulseBytes,
                                          std::string& error)
{
    const std::string stem = bundleName.substr(0, bundleName.rfind('.'));
    const std::string extension = bundleName.substr(bundleName.rfind('.'));
    const bool windows = platform != 0;
    std::string binaryFolder = "MacOS";
    std::string binaryName = stem;
    if (windows) {
        binaryFolder = platform == 3 ? "x86-win" : "x86_64-win";
        binaryName = stem + extension;
    }
    KQPackageWriter writer;
    writer.location = location;
    writer.platform = platform;
    writer.addDirectory(bundleName, 0755);
    writer.addDirectory(bundleName + "/Contents", 0755);
    writer.addFile(
        bundleName + "/Contents/Info.plist",
        infoPlist("com.orvanta.plugins." + identifierPart(bundleName), displayName, version, version, binaryName),
        0644);
    writer.addFile(bundleName + "/Contents/PkgInfo", std::string("BNDL????"), 0644);
    writer.addDirectory(bundleName + "/Contents/" + binaryFolder, 0755);
    writer.addFile(bundleName + "/Contents/" + binaryFolder + "/" + binaryName,
                   binaryFor(bundleName + std::to_string(platform), version), 0755);
    if (impulseBytes > 0) {
        writer.addDirectory(bundleName + "/Contents/Resources", 0755);
        writer.addFile(bundleName + "/Contents/Resources/Impulse Response.wav",
                       impulseResponse(bundleName + std::to_string(platform) + version, impulseBytes), 0644);
    }
    return writer.build(error);
}

std::vector<uint8_t> SamplePlugin::customFiles(const std::string& baseName, std::string& error)
{
    KQPackageWriter writer;
    writer.location = 0;
    writer.platform = 0;
    // Both presets lie in a folder named after the product, so the files of two products do not
    // collide when unpacked side by side.
    const std::string folder = baseName + " Presets";
    writer.addDirectory(folder, 0755);
    writer.addFile(folder + "/Factory.preset", "<preset name=\"Factory\" product=\"" + baseName + "\"/>\n", 0644);
    writer.addFile(folder + "/Vocals.preset", "<preset name=\"Vocals\" product=\"" + baseName + "\"/>\n", 0644);
    return writer.build(error);
}

std::vector<uint8_t> SamplePlugin::manual(const std::string& baseName, std::string& error)
{
    KQPackageWriter writer;
    writer.location = 0;
    // Unlike the other packages, this one has platform -1 and a single file at its top level, so
    // no directory entry is needed.
    writer.platform = -1;
    writer.addFile(baseName + " Manual.pdf", "%PDF-1.4\n% sample manual of " + baseName + "\n%%EOF\n", 0644);
    return writer.build(error);
}

std::vector<uint8_t> SamplePlugin::application(const std::string& version, const std::string& build, std::string& error)
{
    KQPackageWriter writer;
    writer.location = 6;
    writer.platform = 0;
    const std::string bundle = "OV-Kitloom.app";
    writer.addDirectory(bundle, 0755);
    writer.addDirectory(bundle + "/Contents", 0755);
    // Version and build are separate here, unlike in a plug-in bundle, so two builds of one
    // version can be told apart.
    writer.addFile(bundle + "/Contents/Info.plist",
                   infoPlist("com.orvanta.plugins.OVKitloom", "OV-Kitloom", version, build, "OV-Kitloom"), 0644);
    writer.addDirectory(bundle + "/Contents/MacOS", 0755);
    // The executable is a shell script that prints its version and build, so running it shows
    // which update is installed. It needs the execute bits, and its name must equal the executable
    // named in the property list.
    writer.addFile(bundle + "/Contents/MacOS/OV-Kitloom",
                   "#!/bin/sh\necho \"OV-Kitloom " + version + " (" + build + "), sample update\"\n", 0755);
    return writer.build(error);
}
