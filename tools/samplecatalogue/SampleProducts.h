#pragma once

#include <string>
#include <vector>

// Plug-in formats a sample product is offered in (a bit set).
enum SampleFormat : unsigned
{
    sampleAU = 1,
    sampleVST2 = 2,
    sampleVST3 = 4,
    sampleAAX = 8,
    sampleAAXDSP = 16, // the AAX packages are DSP ones, which also run natively
    sampleVenue = 32,
    sampleNetDSP = 64,
    sampleRTAS = 128, // named in the catalogue only; the application filters the format out
};

// One product of the sample catalogue and the packages made for it.
struct SampleProduct
{
    int id = 0;
    std::string name;
    // Package base names; the first is the product's key.
    std::vector<std::string> aliases;
    int vendorId = 0;
    // Index of the download location whose list offers the packages; -1 for none at all.
    int location = 0;
    unsigned formats = 0;
    // Platform token of the Mac packages: "mac64u2", "mac64" or "mac".
    std::string macToken = "mac64u2";
    // Windows 32-bit packages besides the 64-bit ones.
    bool win32 = false;
    std::string version;
    // With a version, the VST 3 packages are offered by the beta location as well.
    std::string betaVersion;
    // URL path of the image below the first location's host; empty for none.
    std::string image;
    // The catalogue gives "NULL" instead of the image's digest.
    bool nullHash = false;
    bool hidden = false;
    bool published = true;
    // Custom-files and manual packages besides the plug-ins.
    bool extras = false;
    // Size of the impulse response in each of its plug-in bundles, with realistic sizes.
    double impulseMiB = 3;
    std::string description;
};

struct SampleNamed
{
    int id;
    std::string name;
};

struct SampleBundleSpec
{
    int id;
    std::string name;
    std::string alias;
    int vendorId;
    std::vector<int> productIds;
};

class SampleProducts
{
public:
    static const std::vector<SampleProduct>& products();
    static const std::vector<SampleNamed>& vendors();
    static const std::vector<SampleBundleSpec>& bundles();
};
