// The format boxes, the destination platform, the search text and the texts that list a
// product's platforms and formats.
#include "pages/KQWIPageSelection.h"

#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"

#include <algorithm>
#include <cstring>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Platform tokens of the package keys tried for a platform, in order; none for Venue.
const std::vector<const char*>& platformSuffixes(int platform)
{
    static const std::vector<const char*> suffixes[] = {
        {".mac", ".mac64", ".mac64u2"}, {".win", ".win32", ".win64"}, {".win", ".win64"}, {".win", ".win32"}, {}};
    static const std::vector<const char*> none;
    return platform >= 0 && platform < 5 ? suffixes[platform] : none;
}

bool isStandardKey(const std::string& key)
{
    return key == "vst2" || key == "vst3" || key == "aaxdsp" || key == "aaxnative" || key == "au";
}

bool offersPackageKey(const Product& product, const std::string& candidate)
{
    return std::any_of(product.packageFormats.begin(), product.packageFormats.end(),
                       [&](const PackageFormat& format) { return format.name == candidate; });
}

bool offersFormat(const Product& product, int32_t formatId)
{
    return std::find(product.formatIds.begin(), product.formatIds.end(), formatId) != product.formatIds.end();
}

// Unticked without the unticked title colour, for a box that keeps its dim look.
void uncheckBox(Format& format)
{
    format.selected = false;
    CKQWICheckboxOnOffButton* box = format.checkbox;
    box->setValue(0.0f);
    if (box->icon) {
        box->icon->setBackgroundOffset(VSTGUI::CPoint(0, 0));
        box->icon->setDirty(true);
    }
}

} // namespace

void KQWIPageSelection::updateFormatView()
{
    const int platform = data->destinationPlatform;
    const bool enabled = platform != 4 && data->installationType != 2;
    filterLabel->setVisible(enabled);
    for (Format& format : data->formats) {
        CKQWICheckboxOnOffButton* box = format.checkbox;
        if (startsWith(format.key, "venueaax")) {
            format.selected = platform == 4;
            if (box != nullptr) {
                box->setVisible(false);
                setCheckboxChecked(box, format.selected);
            }
        } else if (!startsWith(format.key, "aaxdsp") && box != nullptr) {
            box->setVisible(enabled);
        }
    }
    if (!enabled) {
        for (Format& format : data->formats)
            if (std::strstr(format.key, "netdsp") != nullptr && format.selected) {
                format.selected = false;
                setCheckboxChecked(format.checkbox, false);
            }
        return;
    }
    for (Format& format : data->formats) {
        CKQWICheckboxOnOffButton* box = format.checkbox;
        if (!startsWith(format.key, "au") || box == nullptr)
            continue;
        if (platform != 0) {
            setTitleColors(box, 10, 10, 7, 7, 10);
            box->locked = true;
            if (box->icon)
                box->icon->setVisible(false);
            uncheckBox(format);
            box->invalid();
            continue;
        }
        setTitleColors(box, 10, 10, 13, 13, 10);
        if (!format.selected)
            setCheckboxChecked(box, false);
        box->locked = false;
        if (box->icon)
            box->icon->setVisible(true);
    }
}

void KQWIPageSelection::updateDestinationPlatform(int platform)
{
    data->destinationPlatform = platform;
    UserData::instance().platform = platform;
    setRadioChecked(macRadio, platform == 0);
    setRadioChecked(win64Radio, platform == 2);
    setRadioChecked(win32Radio, platform == 3);
    setRadioChecked(venueRadio, platform == 4);
}

bool KQWIPageSelection::getProductMatchFormatFilter(const Product* product) const
{
    if (product == nullptr || data->formats.empty())
        return false;
    const int platform = data->destinationPlatform;
    for (const Format& format : data->formats) {
        if (!format.selected || !offersFormat(*product, format.id))
            continue;
        std::vector<std::string> keys = {format.key};
        if (keys[0] == "aaxnative")
            keys.push_back("aaxdsp");
        else if (keys[0] == "aaxdsp")
            keys.push_back("aaxnative");
        for (const std::string& key : keys) {
            if (!isStandardKey(key))
                return true;
            for (const char* suffix : platformSuffixes(platform))
                if (offersPackageKey(*product, key + suffix))
                    return true;
        }
    }
    return false;
}

void KQWIPageSelection::setSearchText(KQWITreeEntry* root, const std::string& text)
{
    if (root == nullptr)
        return;
    treeBusy.exchange(true);
    const std::string lower = toLowerAscii(text);
    std::vector<KQWITreeEntry*> pending = {root};
    while (!pending.empty()) {
        KQWITreeEntry* entry = pending.back();
        pending.pop_back();
        entry->searchText = lower;
        pending.insert(pending.end(), entry->children.begin(), entry->children.end());
    }
    root->NotifyTreeViewCommand(treeCommandWillRepaint);
    treeLayout.level = 0;
    treeLayout.rowIndex = 0;
    treeLayout.indent = 26;
    treeLayout.rowHeight = 20;
    root->paint(&treeLayout);
    productScroll->invalid();
    root->NotifyTreeViewCommand(treeCommandLaidOut);
    treeBusy.exchange(false);
}

void KQWIPageSelection::getAvailableFormatsText(const Product* product, std::string& line1, std::string& line2,
                                                std::string& platforms) const
{
    line1.clear();
    line2.clear();
    platforms.clear();
    if (product == nullptr)
        return;
    platforms = product->winCode == 1 ? "Win(x64), " : product->winCode == 2 ? "Win(x64,x86), " : "Win, ";
    platforms += product->macCode == 4   ? "macOS(x64, Apple Silicon)"
                 : product->macCode == 5 ? "macOS(x64)"
                 : product->macCode == 6 ? "macOS(x64,x86)"
                                         : "macOS";
    if (data->formats.empty())
        return;
    int written = 0;
    bool update = false;
    for (const Format& format : data->formats) {
        if (!offersFormat(*product, format.id))
            continue;
        if (written == 0)
            line1 += format.name;
        else if (written < 5)
            line1 += std::string(", ") + format.name;
        else if (written == 5) {
            line1 += ", ";
            line2 += format.name;
        } else
            line2 += std::string(", ") + format.name;
        ++written;
        for (const auto& [id, info] : product->installed)
            if (info.updateAvailable && extractSecondDotField(info.packageName) == format.key)
                update = true;
    }
    if (update)
        line2 += (line2.empty() ? "" : ", ") + std::string("Update available");
}
