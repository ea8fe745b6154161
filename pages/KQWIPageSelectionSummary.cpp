// The summary of the selection: the tree's commands, the count lines, the list of included
// products, the expected download size and the big buttons.
#include "pages/KQWIPageSelection.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

using VSTGUI::CRect;

namespace {

constexpr double includedRowHeight = 18;

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The file list of a product's location; null when the location has none.
const FileInfoMap* fileListOf(const WebInstallerData& data, const Product& product)
{
    if (product.downloadLocation == nullptr)
        return nullptr;
    const int32_t index = product.downloadLocation->id;
    if (index < 0 || static_cast<size_t>(index) >= data.fileInfoMaps.size())
        return nullptr;
    return &data.fileInfoMaps[static_cast<size_t>(index)];
}

// Size in MiB of one listed package; 0 when the list does not hold it.
float listedSize(const FileInfoMap& files, const std::string& base, const std::string& name)
{
    const auto group = files.find(base);
    if (group == files.end())
        return 0.0f;
    const auto entry = group->second.find(name);
    if (entry == group->second.end())
        return 0.0f;
    return static_cast<float>(entry->second.Size) / 1024 / 1024;
}

const char* customPlatformToken(int platform)
{
    if (platform == 0)
        return "mac";
    if (platform == 2 || platform == 3 || platform == 4)
        return "win";
    return "";
}

// The packages of the ticked formats and each product's custom and manual packages, as the
// download will fetch them.
float selectionSize(const WebInstallerData& data, const std::vector<KQWITreeEntry*>& rows)
{
    const int platform = data.destinationPlatform;
    bool aaxNativeTicked = false;
    for (const Format& format : data.formats)
        if (startsWith(format.key, "aaxnative") && format.selected)
            aaxNativeTicked = true;
    float size = 0.0f;
    for (const KQWITreeEntry* row : rows) {
        const Product& product = *row->product;
        const FileInfoMap* files = fileListOf(data, product);
        if (files == nullptr)
            continue;
        const int32_t listIndex = product.downloadLocation->id;
        for (size_t j = 0; j < data.formats.size(); ++j) {
            const Format& format = data.formats[j];
            if (!format.selected)
                continue;
            if (startsWith(format.key, "aaxdsp") && aaxNativeTicked)
                continue;
            if (platform == 4 && !startsWith(format.key, "venuea"))
                continue;
            for (size_t b = 0; b < product.packageBaseNames.size(); ++b) {
                std::string name = data.getLinkString(product, static_cast<int>(j), static_cast<int>(b), platform);
                const std::string base = WebInstallerData::getPackageBaseName(name);
                if (data.validateAndExchangePackageName(name, listIndex))
                    size += listedSize(*files, base, name);
            }
        }
        for (const std::string& base : product.packageBaseNames) {
            if (files->count(base) == 0)
                continue;
            size += listedSize(*files, base, base + ".custom." + customPlatformToken(platform) + ".ovpackage");
            size += listedSize(*files, base, base + "_manual.doc.ovpackage");
        }
    }
    return size;
}

std::string sizeText(float size)
{
    char text[64];
    if (size <= 1024)
        std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(size));
    else
        std::snprintf(text, sizeof(text), "%.1f GB", static_cast<double>(size / 1024));
    return text;
}

} // namespace

void KQWIPageSelection::NotifyTreeViewCommand(int command)
{
    switch (command) {
    case treeCommandLaidOut: updateProductScrollView(); return;
    case treeCommandWillRepaint: treeLayout.originY = static_cast<int>(-productScroll->getScrollOffset().y); return;
    case treeCommandSelectionChanged:
        updateTextSelectCount();
        updateIncludedScrollView();
        updateFilesize();
        invalid();
        return;
    case treeCommandSaveSelection: saveSelection(); return;
    default: return;
    }
}

void KQWIPageSelection::updateProductScrollView()
{
    const VSTGUI::CPoint offset = productScroll->getScrollOffset();
    productScroll->resetScrollOffset();
    const float height = static_cast<float>(treeLayout.rowIndex) * 0.975f * 20.6f + 6.0f;
    CRect content = productScroll->getContainerSize();
    content.bottom = content.top + height;
    productScroll->setContainerSize(content);
    productScroll->setVisible(data->installationType != 2);
    productScroll->makeRectVisible(
        CRect(offset.x, offset.y, offset.x + productScroll->getWidth(), offset.y + productScroll->getHeight()));
    productScroll->invalid();
}

void KQWIPageSelection::updateTextSelectCount()
{
    std::string text = std::to_string(treeSelection.ticked) + "/" + std::to_string(treeSelection.selectable);
    if (data->destinationPlatform != 4) {
        const bool anyTicked = std::any_of(data->formats.begin(), data->formats.end(),
                                           [](const Format& format) { return format.selected; });
        if (anyTicked)
            text += " Native";
        int listed = 0;
        for (const Format& format : data->formats) {
            if (!format.selected)
                continue;
            // A ticked NetDSP is not named, yet it counts for the commas.
            if (std::strcmp(format.name, "NetDSP") != 0)
                text += std::string(listed > 0 ? "," : "") + " "
                        + (std::strcmp(format.name, "AAX Native") == 0 ? "AAX" : format.name);
            ++listed;
        }
    } else {
        text += " Venue AAX";
    }
    countLabel->setText(text);
    countLabel->invalid();
    if (countAaxDsp)
        dspCountLabel->setText("* " + std::to_string(treeSelection.tickedDsp) + "/"
                               + std::to_string(treeSelection.selectableDsp) + " AAX DSP included");
    dspCountLabel->setVisible(countAaxDsp);
    dspCountLabel->invalid();
}

void KQWIPageSelection::updateIncludedScrollView()
{
    includedScroll->resetScrollOffset();
    const double width = includedScroll->getWidth();
    for (const IncludedRow& row : includedRows)
        includedScroll->removeView(row.label, true);
    includedRows.clear();
    for (const KQWITreeEntry* row : getUniqueSelectedProducts()) {
        std::string name = getProductDisplayName(data, row->product);
        if (row->product->hasAaxDsp)
            name += "*";
        VSTGUI::CTextLabel* label =
            createTextLabel(CRect(10, 0, width - 10, includedRowHeight), name.c_str(), uiColorTable[6],
                            uiColorTable[10], VSTGUI::kLeftText, resources->fonts[19], uiColorTable[10]);
        includedScroll->addView(label);
        includedRows.push_back({name, label});
    }
    // Rows with equal names look alike, so any ascending order of them shows the same list.
    std::stable_sort(includedRows.begin(), includedRows.end(), [](const IncludedRow& a, const IncludedRow& b) {
        return !KQWIDataHelper::lexicalOrder(a.name, b.name, true);
    });
    for (size_t k = 0; k < includedRows.size(); ++k) {
        const double top = includedRowHeight * static_cast<double>(k);
        includedRows[k].label->setViewSize(CRect(10, top, width - 10, top + includedRowHeight));
    }
    CRect content = includedScroll->getContainerSize();
    content.bottom = content.top + includedRowHeight * static_cast<double>(includedRows.size()) + 6;
    includedScroll->setContainerSize(content);
    includedScroll->resetScrollOffset();
}

void KQWIPageSelection::updateFilesize()
{
    const std::vector<KQWITreeEntry*> unique = getUniqueSelectedProducts();
    const bool anyFormat =
        std::any_of(data->formats.begin(), data->formats.end(), [](const Format& format) { return format.selected; });
    const bool selectionOk = !unique.empty() && anyFormat;
    if (selectionOk)
        sizeLabel->setText(sizeText(selectionSize(*data, unique)));
    sizeCaption->setVisible(selectionOk);
    sizeLabel->setVisible(selectionOk);
    sizeCaption->invalid();
    sizeLabel->invalid();

    const int type = data->installationType;
    if (type == 0)
        setButtonEnabled(downloadInstallButton, selectionOk);
    else if (type == 1)
        setButtonEnabled(downloadExportButton, selectionOk);
    else if (type == 2)
        setButtonEnabled(installButton, importOk);
    downloadInstallButton->setVisible(type == 0);
    downloadExportButton->setVisible(type == 1);
    importButton->setVisible(type == 2);
    installButton->setVisible(type == 2);
}

std::vector<KQWITreeEntry*> KQWIPageSelection::getUniqueSelectedProducts() const
{
    std::vector<KQWITreeEntry*> unique;
    std::set<int32_t> seen;
    for (KQWITreeEntry* row : treeSelection.tickedRows)
        if (row->product != nullptr && seen.insert(row->product->id).second)
            unique.push_back(row);
    return unique;
}
