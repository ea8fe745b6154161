// The download locations' file lists ("fileinfo.json") and the products they offer.
#include "catalogue/WebInstallerData.h"

#include "services/KQDownload.h"
#include "base/KQData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// An item is taken when it is an object with a string "Package" and a non-negative integer
// "Size"; optional members of another type leave their field empty.
bool readEntry(const json& item, FileInfoEntry& entry)
{
    if (!item.is_object())
        return false;
    const auto package = item.find("Package");
    const auto size = item.find("Size");
    // The JSON library stores plain non-negative integer literals as unsigned, so a Size written
    // as -1 or 12.0 drops the whole item.
    if (package == item.end() || !package->is_string() || size == item.end() || !size->is_number_unsigned())
        return false;
    entry.Package = package->get<std::string>();
    entry.Size = size->get<uint64_t>();
    const auto filenames = item.find("Filenames");
    if (filenames != item.end() && filenames->is_array()) {
        // A file name that is not a string is skipped by itself; the others are kept.
        for (const json& filename : *filenames) {
            if (filename.is_string())
                entry.Filenames.push_back(filename.get<std::string>());
        }
    }
    const auto notes = item.find("Notes");
    if (notes != item.end() && notes->is_string())
        entry.Notes = notes->get<std::string>();
    const auto version = item.find("Version");
    if (version != item.end() && version->is_string())
        entry.Version = version->get<std::string>();
    return true;
}

bool hasBaseName(const Product& product, const std::string& baseName)
{
    for (const std::string& name : product.packageBaseNames) {
        if (name == baseName)
            return true;
    }
    return false;
}

// Compares the location's id, not its position in the list. A product without a location matches
// no id.
bool locatedAt(const Product& product, int32_t locationId)
{
    return product.downloadLocation != nullptr && product.downloadLocation->id == locationId;
}

} // namespace

bool WebInstallerData::readFileList(const char* text, size_t length, FileInfoMap& list)
{
    if (text == nullptr || length == 0)
        return false;
    json document;
    try {
        // The first JSON value counts; whatever follows it is ignored.
        std::istringstream stream(std::string(text, strnlen(text, length)));
        // Malformed or cut-off text throws here, before `list` has been touched, so a failed call
        // leaves the caller's list as it was.
        stream >> document;
    } catch (const json::exception&) {
        return false;
    }
    FileInfoMap result;
    // A top-level value other than an array or an object is its own, rejected, single item.
    const auto add = [&result](const json& item) {
        FileInfoEntry entry;
        if (!readEntry(item, entry))
            return;
        // Packages are grouped by base name and then keyed by full name:
        // "Comp.vst3.mac64.ovpackage" goes into group "Comp". updateProductList and
        // queryAvailablePackages look up the products' base names in this outer map.
        std::map<std::string, FileInfoEntry>& group = result[getPackageBaseName(entry.Package)];
        // The key is copied before the move assignment takes the entry's contents. Of two items
        // with the same Package, the later one wins.
        group[entry.Package] = std::move(entry);
    };
    // Iterating over an object visits its member values and ignores their names. A null document
    // gives an empty list and still counts as success.
    if (document.is_array() || document.is_object()) {
        for (const json& item : document)
            add(item);
    } else if (!document.is_null()) {
        add(document);
    }
    list = std::move(result);
    return true;
}

bool WebInstallerData::fetchFileList(size_t index)
{
    FileInfoMap list;
    bool fetched = false;
    if (index < downloadLocations.size()) {
        const DownloadLocation& location = downloadLocations[index];
        // Three attempts one after the other; each starts afresh, so a reply that broke off
        // leaves nothing behind.
        for (int attempt = 0; attempt < 3 && !fetched; ++attempt) {
            KQDownload download(location.host, std::string(location.folder) + "fileinfo.json", "KQ Download Client 1.0",
                                "Content-Type:multipart/form-data");
            download.setReplyLimit(largestReply);
            KQData reply;
            fetched = download.getFile(&reply, nullptr, nullptr, 32768, 30, KQDownload::GET, "") && reply.getSize() > 0
                      && readFileList(reinterpret_cast<const char*>(reply.getPtr()), reply.getSize(), list);
        }
    }
    fileInfoMaps.push_back(fetched ? std::move(list) : FileInfoMap());
    return fetched;
}

std::string WebInstallerData::getPackageBaseName(const std::string& name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return name;
    const std::string base = name.substr(0, dot);
    // Without "_manual" the search gives npos and the whole part is kept. "Comp_manual.pdf" and
    // "Comp.vst3.mac.ovpackage" both give "Comp", so they land in the same group.
    return base.substr(0, base.find("_manual"));
}

void WebInstallerData::updateProductList()
{
    // Copies are collected apart because appending to `products` while looping over it could
    // reallocate the vector and leave the loop's references dangling.
    std::vector<Product> copies;
    const size_t lists = std::min(fileInfoMaps.size(), downloadLocations.size());
    for (Product& product : products) {
        for (size_t g = 0; g < lists; ++g) {
            DownloadLocation* location = &downloadLocations[g];
            for (const std::string& baseName : product.packageBaseNames) {
                if (fileInfoMaps[g].count(baseName) == 0)
                    continue;
                // The first list, in location order, that holds a base name supplies the location.
                // With "Comp" in lists 0 and 1, the product takes location 0; when g is 1 a copy
                // for location 1 is queued, unless something already stands for it there.
                if (product.downloadLocation == nullptr || product.downloadLocation->id == -1) {
                    // The product points into `downloadLocations`, so that vector must not be
                    // resized or cleared while the products are in use.
                    product.downloadLocation = location;
                    continue;
                }
                if (product.downloadLocation->id == location->id)
                    continue;
                // Another location offers it too: one copy per location, unless the catalogue's
                // own product for that location (recognised by its key) or a copy made earlier
                // already stands for it.
                bool offered = false;
                for (const Product& other : products)
                    offered = offered || (baseName == other.key && locatedAt(other, location->id));
                for (const Product& copy : copies)
                    offered = offered || (hasBaseName(copy, baseName) && locatedAt(copy, location->id));
                if (offered)
                    continue;
                copies.push_back(product);
                copies.back().downloadLocation = location;
            }
        }
    }
    // A product still without a location was found in no list and is dropped. The copies need no
    // such test, as each was given its location above.
    std::erase_if(products, [](const Product& product) { return product.downloadLocation == nullptr; });
    for (Product& copy : copies)
        products.push_back(std::move(copy));
}

void WebInstallerData::queryAvailablePackages()
{
    for (size_t g = 0; g < fileInfoMaps.size(); ++g) {
        const FileInfoMap& list = fileInfoMaps[g];
        for (Product& product : products) {
            // The location's id is compared with the list's position, so the ids have to count
            // from 0 in the order of the lists.
            if (!locatedAt(product, static_cast<int32_t>(g)))
                continue;
            for (const std::string& baseName : product.packageBaseNames) {
                const auto group = list.find(baseName);
                if (group == list.end())
                    continue;
                for (const auto& [packageName, entry] : group->second) {
                    const std::string key = getPackageFormatKey(entry.Package);
                    // Names with fewer than three dots, such as "Comp_manual.pdf", have no format
                    // key and add no package format.
                    if (key.empty())
                        continue;
                    // A key that the table does not know is recorded as id 0 rather than skipped.
                    // addPackageFormat ignores repeated ids, so several unknown packages leave one
                    // such record.
                    const auto known = PackageFormat::fromStringMap.find(key);
                    addPackageFormat(product, known != PackageFormat::fromStringMap.end() ? known->second : 0);
                }
            }
        }
    }
}
