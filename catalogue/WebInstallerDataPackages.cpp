// Package keys of products, build codes, package file names and their fallbacks.
#include "catalogue/WebInstallerData.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Holds a copy of the ids taken at construction; formats added to the product later are not seen,
// so updatePlatformSupport builds a new set each time.
class IdSet
{
public:
    explicit IdSet(const std::vector<PackageFormat>& formats)
    {
        for (const PackageFormat& format : formats)
            ids.insert(format.id);
    }

    bool has(int id) const { return ids.count(id) != 0; }

private:
    std::set<int> ids;
};

// Ids 7 and 20 alone give 1; ids 7, 14, 15, 19 and 20 give 2; an empty set gives 0. Codes 1 and 2
// cannot both apply, because the first needs 19 absent and the second needs it present.
int windowsCode(const IdSet& s)
{
    const bool vst2Single = !s.has(14);
    // Also true when neither id is present, so a product without 14 and 15 can still reach code 2.
    const bool vst2Both = s.has(14) == s.has(15);
    const bool vst3Single = s.has(20) && !s.has(19);
    const bool vst3Both = s.has(19) && s.has(20);
    // Id 7 satisfies both AAX tests by itself. Id 2 counts for the first only without 1 and 6, and
    // for the second only with one of them.
    const bool aaxSingle = s.has(7) || (s.has(2) && !s.has(1) && !s.has(6));
    const bool aaxBoth = s.has(7) || (s.has(2) && (s.has(1) || s.has(6)));
    if (vst2Single && vst3Single && aaxSingle)
        return 1;
    if (vst2Both && vst3Both && aaxBoth)
        return 2;
    return 0;
}

int macCode(const IdSet& s)
{
    const bool universal = !s.has(11) && !s.has(12) && s.has(18) && !s.has(16) && !s.has(17) && s.has(23) && !s.has(21)
                           && !s.has(22)
                           && (s.has(10) || (s.has(5) && !s.has(3) && !s.has(4) && !s.has(8) && !s.has(9)));
    if (universal)
        return 4;
    const bool intel64 = !s.has(11) && !s.has(13) && s.has(17) && !s.has(16) && !s.has(18) && s.has(22) && !s.has(21)
                         && !s.has(23) && !s.has(10) && !(s.has(5) && (s.has(4) || s.has(9)) && !s.has(3) && !s.has(8));
    if (intel64)
        return 5;
    const bool intel32 = !s.has(12) && !s.has(13) && s.has(16) && !s.has(17) && !s.has(18) && s.has(21) && !s.has(22)
                         && !s.has(23) && !s.has(10) && !(s.has(5) && (s.has(3) || s.has(8)) && !s.has(4) && !s.has(9));
    if (intel32)
        return 6;
    return 3;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

void WebInstallerData::addPackageFormat(Product& product, int id)
{
    const bool known = std::any_of(product.packageFormats.begin(), product.packageFormats.end(),
                                   [id](const PackageFormat& format) { return format.id == id; });
    // The codes depend only on which ids are present, so a repeated id can change nothing.
    if (known)
        return;
    product.packageFormats.emplace_back(id);
    // Both codes are worked out from the whole list, so they have to be renewed after each
    // addition.
    updatePlatformSupport(product);
}

void WebInstallerData::updatePlatformSupport(Product& product)
{
    const IdSet ids(product.packageFormats);
    product.winCode = windowsCode(ids);
    product.macCode = macCode(ids);
}

std::string WebInstallerData::getPackageFormatKey(const std::string& packageName)
{
    const size_t first = packageName.find('.');
    // The second test covers a name whose only dot is its last character, where nothing follows to
    // search.
    if (first == std::string::npos || first + 1 >= packageName.size())
        return {};
    const size_t second = packageName.find('.', first + 1);
    if (second == std::string::npos)
        return {};
    const size_t third = packageName.find('.', second + 1);
    if (third == std::string::npos)
        return {};
    // For "Comp.aaxnative.mac64.ovpackage" the first dot is at 4 and the third at 20, so 15
    // characters from position 5 give "aaxnative.mac64".
    return packageName.substr(first + 1, third - first - 1);
}

bool WebInstallerData::isValidConfiguration(Product product, Format format, int platform) const
{
    const bool offered =
        std::find(product.formatIds.begin(), product.formatIds.end(), format.id) != product.formatIds.end();
    if (!offered)
        return false;
    // Every AU package key is a Mac key.
    return platform == 0 || !startsWith(format.key, "au");
}

bool WebInstallerData::isVSTSelected() const
{
    for (const Format& format : formats) {
        // "vst3" also begins with "vst" and has to be ruled out separately. The first format that
        // passes decides; later ones are not looked at.
        if (startsWith(format.key, "vst") && !startsWith(format.key, "vst3"))
            return format.selected;
    }
    return false;
}

std::string WebInstallerData::getLinkString(const Product& product, int formatIndex, int baseNameIndex,
                                            int platform) const
{
    // Callers index within the product's base names and the format list; an index outside them
    // gives an empty name instead of reading past either list.
    if (baseNameIndex < 0 || static_cast<size_t>(baseNameIndex) >= product.packageBaseNames.size() || formatIndex < 0
        || static_cast<size_t>(formatIndex) >= formats.size())
        return {};
    const std::string key = formats[static_cast<size_t>(formatIndex)].key;
    std::string result = product.packageBaseNames[static_cast<size_t>(baseNameIndex)] + ".";
    if (key == "aaxnative" && product.hasAaxDsp)
        result += "aaxdsp";
    else if (key == "netdsp")
        result += "kq";
    else if (key == "venueaax")
        result += "aaxdsp";
    else
        result += key;
    result += ".";
    if (platform == 2 || platform == 3) {
        result += "win";
        if (key != "aaxnative" && key != "aaxdsp" && key != "netdsp")
            result += platform == 2 ? "64" : "32";
    } else if (platform == 4) {
        result += "win";
    } else if (platform == 0) {
        result += "mac";
    }
    return result + ".ovpackage";
}

bool WebInstallerData::validateAndExchangePackageName(std::string& name, int listIndex) const
{
    if (listIndex < 0 || static_cast<size_t>(listIndex) >= fileInfoMaps.size())
        return false;
    const FileInfoMap& list = fileInfoMaps[static_cast<size_t>(listIndex)];
    const auto group = list.find(getPackageBaseName(name));
    if (group == list.end())
        return false;
    const auto listed = [&group](const std::string& candidate) { return group->second.count(candidate) != 0; };
    // An exact match wins before any fallback is tried. `name` is changed only when a listed
    // replacement is found, so it is unchanged whenever the result is false.
    if (listed(name))
        return true;

    const size_t mac = name.rfind(".mac");
    if (mac != std::string::npos) {
        const size_t end = mac + 4;
        // getLinkString writes plain "mac", so "Comp.vst3.mac.ovpackage" is tried as
        // "Comp.vst3.mac64.ovpackage" and then with "mac64u2"; the first one listed is taken.
        for (const char* suffix : {"64", "64u2"}) {
            const std::string candidate = std::string(name).insert(end, suffix);
            if (listed(candidate)) {
                name = candidate;
                return true;
            }
        }
        return false;
    }
    if (name.find("aax") != std::string::npos) {
        const size_t win = name.rfind("win");
        if (win == std::string::npos)
            return false;
        // Turns "Comp.aaxnative.win.ovpackage" into "Comp.aaxnative.win64.ovpackage". The
        // insertion works on a temporary copy, because `name` must survive a candidate that is not
        // listed.
        const std::string candidate = std::string(name).insert(win + 3, "64");
        if (!listed(candidate))
            return false;
        name = candidate;
        return true;
    }
    return false;
}
