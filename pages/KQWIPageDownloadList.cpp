// The download list: which package files a selection needs, in which order, under which labels.
#include "pages/KQWIPageDownload.h"

#include "pages/KQWIPageSelection.h"

#include "catalogue/WebInstallerData.h"

#include <cctype>
#include <cstring>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string vendorName(const WebInstallerData& data, int32_t vendorId)
{
    for (const Vendor& vendor : data.vendors) {
        if (vendor.id == vendorId)
            return vendor.name;
    }
    return {};
}

// "ChannelStrip_mixer" gives "Mixer": what follows the last "_", capitalised.
std::string baseNameSuffix(const std::string& baseName)
{
    const size_t underscore = baseName.rfind('_');
    std::string suffix = underscore == std::string::npos ? baseName : baseName.substr(underscore + 1);
    if (!suffix.empty())
        suffix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(suffix[0])));
    return suffix;
}

bool isTicked(const WebInstallerData& data, const char* keyPrefix)
{
    for (const Format& format : data.formats) {
        if (startsWith(format.key, keyPrefix) && format.selected)
            return true;
    }
    return false;
}

DownloadItem itemAt(const DownloadLocation& location, const std::string& file, const std::string& label)
{
    DownloadItem item;
    item.serverIndex = location.id;
    item.host = location.host;
    item.folder = location.folder;
    item.file = file;
    item.label = label;
    return item;
}

void addPluginPackages(const WebInstallerData& data, const Product& product, std::vector<DownloadItem>& list)
{
    const int platform = data.destinationPlatform;
    const bool nativeTicked = isTicked(data, "aaxnative");
    const std::string productName = KQWIPageSelection::getProductDisplayName(&data, &product);
    for (size_t i = 0; i < data.formats.size(); ++i) {
        const Format& format = data.formats[i];
        if (platform == 4 && !startsWith(format.key, "venuea"))
            continue;
        if (!format.selected || (startsWith(format.key, "aaxdsp") && nativeTicked))
            continue;
        if (!data.isValidConfiguration(product, format, platform))
            continue;
        const std::string formatName = " (" + getFormatDisplayName(format, product.hasAaxDsp) + ")";
        for (size_t j = 0; j < product.packageBaseNames.size(); ++j) {
            const std::string part =
                j == 0 ? std::string() : std::string(" ") + baseNameSuffix(product.packageBaseNames[j]);
            list.push_back(itemAt(*product.downloadLocation,
                                  data.getLinkString(product, static_cast<int>(i), static_cast<int>(j), platform),
                                  productName + part + formatName));
        }
    }
}

void addExtraPackages(const WebInstallerData& data, const Product& product, std::vector<DownloadItem>& list)
{
    const int platform = data.destinationPlatform;
    const char* token = platform == 0 ? "mac" : (platform >= 2 && platform <= 4 ? "win" : "");
    const std::string vendor = vendorName(data, product.vendorId);
    for (const std::string& base : product.packageBaseNames) {
        list.push_back(
            itemAt(*product.downloadLocation, base + ".custom." + token + ".ovpackage", vendor + " (Custom Files)"));
        list.push_back(itemAt(*product.downloadLocation, base + "_manual.doc.ovpackage", vendor + " (PDF Manual)"));
    }
}

// The host shell that every ticked NetDSP format needs, once, from the release location.
void addShellPackage(const WebInstallerData& data, std::vector<DownloadItem>& list)
{
    if (!isTicked(data, "netdsp"))
        return;
    const int platform = data.destinationPlatform;
    const char* token = platform == 0 ? "mac" : (platform >= 1 && platform <= 3 ? "win" : "");
    for (const DownloadLocation& location : data.downloadLocations) {
        if (location.id == 0) {
            list.push_back(itemAt(location, std::string("ovshell-ndapi.netrack.") + token + ".ovpackage", "OVShell"));
            return;
        }
    }
}

// The listed size of the item's file (its platform token exchanged for a listed one); 0 when
// its location's list does not offer it.
void lookUpSize(const WebInstallerData& data, DownloadItem& item)
{
    std::string name = item.file;
    if (!data.validateAndExchangePackageName(name, item.serverIndex))
        return;
    item.file = name;
    const FileInfoMap& files = data.fileInfoMaps[static_cast<size_t>(item.serverIndex)];
    const auto group = files.find(WebInstallerData::getPackageBaseName(name));
    if (group == files.end())
        return;
    const auto entry = group->second.find(name);
    if (entry != group->second.end())
        item.size = entry->second.Size;
}

} // namespace

std::string getFormatDisplayName(const Format& format, bool hasAaxDsp)
{
    std::string name = format.name;
    if (format.id == 7 && hasAaxDsp)
        name += " & DSP";
    return name;
}

std::vector<DownloadItem> KQWIPageDownload::buildDownloadList(const WebInstallerData& data)
{
    std::vector<DownloadItem> list;
    for (const Product& product : data.products) {
        if (!product.selected || product.downloadLocation == nullptr)
            continue;
        addPluginPackages(data, product, list);
        addExtraPackages(data, product, list);
    }
    addShellPackage(data, list);

    std::vector<DownloadItem> offered;
    for (DownloadItem& item : list) {
        lookUpSize(data, item);
        if (item.size != 0)
            offered.push_back(item);
    }
    return offered;
}
