#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Format;
class Product;
class WebInstallerData;

// A small catalogue made in the test: locations (ids equal to their positions), vendors,
// formats and products, and the file lists that offer their packages. Locations come first:
// products point into the data's location list.
class DownloadTestCatalogue
{
public:
    explicit DownloadTestCatalogue(WebInstallerData& data) : data(data) {}

    void addLocation(const std::string& name, const std::string& host, const std::string& folder);
    void addVendor(int id, const std::string& name);
    Format& addFormat(int id, const std::string& name, const std::string& key, bool ticked);
    // Selected, with the AAX DSP flag following the format ids as the catalogue fetch sets it.
    Product& addProduct(int id, const std::string& name, int vendorId, int location,
                        const std::vector<std::string>& baseNames, const std::vector<int>& formatIds);
    // `packageName` of `size` bytes in the list of `location`.
    void offer(int location, const std::string& packageName, uint64_t size);

private:
    WebInstallerData& data;
};

// A package image whose product folder is `name`, with `payloadBytes` bytes that do not
// compress, so that the image is about that large.
std::vector<uint8_t> samplePackage(const std::string& name, size_t payloadBytes = 100);
