#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the sample catalogue that ov-webservice serves with --catalogue:
//   catalogue.json                  accounts, update announcement, messages, the reply's
//                                   records (locations, products, bundles, vendors, formats)
//                                   and the web-site pages
//   files/downloads/<location>/     fileinfo.json and the .ovpackage files of each location;
//                                   the last one also holds the update package
//   files/images/                   product and bundle images
// The folder's former "files" are removed first. Everything is made in code, the same on every
// run.
class SampleCatalogue
{
public:
    enum class Sizes
    {
        // Plug-in packages of a few KiB, where size only costs time (the tests).
        small,
        // Each plug-in bundle also holds an impulse response of its product's size, a few MiB
        // to a few tens, which does not compress: a download takes as long as a real one.
        realistic,
    };

    // What went to the download locations.
    struct Written
    {
        size_t packages = 0;
        uint64_t bytes = 0;
    };

    static bool write(const std::string& folder, Sizes sizes, Written& written, std::string& error);

    // The demo account (also in the README).
    static constexpr const char* demoEmail = "demo@kitloom.test";
    static constexpr const char* demoPassword = "kitloom-demo";
};
