#include "tests/pages/DownloadTestCatalogue.h"

#include "catalogue/WebInstallerData.h"
#include "tools/package/KQPackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>

void DownloadTestCatalogue::addLocation(const std::string& name, const std::string& host, const std::string& folder)
{
    DownloadLocation location;
    location.id = static_cast<int32_t>(data.downloadLocations.size());
    std::strncpy(location.name, name.c_str(), sizeof location.name - 1);
    std::strncpy(location.host, host.c_str(), sizeof location.host - 1);
    std::strncpy(location.folder, folder.c_str(), sizeof location.folder - 1);
    data.downloadLocations.push_back(location);
    data.fileInfoMaps.emplace_back();
}

void DownloadTestCatalogue::addVendor(int id, const std::string& name)
{
    data.vendors.emplace_back(id, name.c_str());
}

Format& DownloadTestCatalogue::addFormat(int id, const std::string& name, const std::string& key, bool ticked)
{
    Format& format = data.formats.emplace_back(id, name.c_str(), key.c_str());
    format.selected = ticked;
    return format;
}

Product& DownloadTestCatalogue::addProduct(int id, const std::string& name, int vendorId, int location,
                                           const std::vector<std::string>& baseNames, const std::vector<int>& formatIds)
{
    Product& product = data.products.emplace_back(id, name.c_str(), baseNames.front().c_str(), false, true, vendorId);
    product.packageBaseNames = baseNames;
    product.formatIds = formatIds;
    product.downloadLocation = &data.downloadLocations.at(static_cast<size_t>(location));
    product.selected = true;
    for (const Format& format : data.formats) {
        if (std::strncmp(format.key, "aaxdsp", 6) != 0)
            continue;
        for (int formatId : formatIds)
            product.hasAaxDsp = product.hasAaxDsp || formatId == format.id;
    }
    return product;
}

void DownloadTestCatalogue::offer(int location, const std::string& packageName, uint64_t size)
{
    FileInfoEntry entry;
    entry.Package = packageName;
    entry.Size = size;
    data.fileInfoMaps.at(
        static_cast<size_t>(location))[WebInstallerData::getPackageBaseName(packageName)][packageName] = entry;
}

std::vector<uint8_t> samplePackage(const std::string& name, size_t payloadBytes)
{
    std::vector<uint8_t> payload(payloadBytes);
    uint32_t x = 2463534242u ^ static_cast<uint32_t>(name.size());
    for (uint8_t& byte : payload) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<uint8_t>(x);
    }
    KQPackageWriter writer;
    writer.location = locationVST3;
    writer.platform = platformMac;
    writer.addDirectory(name, 0755);
    writer.addFile(name + "/payload", payload, 0644);
    std::string error;
    std::vector<uint8_t> image = writer.build(error);
    EXPECT_FALSE(image.empty()) << error;
    return image;
}
