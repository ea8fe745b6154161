#pragma once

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
    static bool write(const std::string& folder, std::string& error);

    // The demo account (also in the README).
    static constexpr const char* demoEmail = "demo@kitloom.test";
    static constexpr const char* demoPassword = "kitloom-demo";
};
