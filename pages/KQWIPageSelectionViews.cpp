// The catalogue's views: sorting, display names, building the tree of the current view and
// keeping the user's ticks and closed groups across rebuilds.
#include "pages/KQWIPageSelection.h"

#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace {

// The same order as a bubble sort that exchanges neighbours whose keys are strictly out of
// order: ascending and case-insensitive, records with equal keys in their old order. Records
// move only when the order changes.
template <typename Record, typename KeyOf>
void sortRecords(std::vector<Record>& records, KeyOf keyOf)
{
    std::vector<std::string> keys;
    keys.reserve(records.size());
    for (const Record& record : records)
        keys.push_back(keyOf(record));
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return !KQWIDataHelper::lexicalOrder(keys[a], keys[b], true); });
    if (std::is_sorted(order.begin(), order.end()))
        return;
    std::vector<Record> sorted;
    sorted.reserve(records.size());
    for (size_t index : order)
        sorted.push_back(std::move(records[index]));
    // Back into the same storage, so the list keeps its place in memory.
    std::move(sorted.begin(), sorted.end(), records.begin());
}

bool isAaxKey(const std::string& key)
{
    return key == "aaxdsp" || key == "aaxnative";
}

// An installed package of a ticked format has an update; "aaxdsp" and "aaxnative" count as one.
bool hasUpdateForTickedFormat(const WebInstallerData& data, const Product& product)
{
    for (const auto& [id, info] : product.installed) {
        if (!info.updateAvailable)
            continue;
        const std::string token = extractSecondDotField(info.packageName);
        if (token.empty())
            continue;
        for (const Format& format : data.formats)
            if (format.selected && (token == format.key || (isAaxKey(token) && isAaxKey(format.key))))
                return true;
    }
    return false;
}

int locationId(const Product& product)
{
    return product.downloadLocation != nullptr ? product.downloadLocation->id : -1;
}

void collectClosedGroups(const KQWITreeEntry* entry, std::vector<std::string>& closed)
{
    for (const KQWITreeEntry* child : entry->children) {
        if (child->kind != 0)
            continue;
        if (!child->open)
            closed.push_back(child->name);
        collectClosedGroups(child, closed);
    }
}

} // namespace

std::string KQWIPageSelection::getProductDisplayName(const WebInstallerData* data, const Product* product)
{
    if (data == nullptr || product == nullptr)
        return {};
    std::string name;
    for (const Vendor& vendor : data->vendors)
        if (vendor.id == product->vendorId) {
            name = vendor.name;
            break;
        }
    name += " ";
    name += product->name;
    const DownloadLocation* location = product->downloadLocation;
    if (location == nullptr || location->id == 0)
        return name;
    // A location id that is no position of the list names the product's own location.
    if (location->id > 0 && static_cast<size_t>(location->id) < data->downloadLocations.size())
        location = &data->downloadLocations[static_cast<size_t>(location->id)];
    return name + " (" + location->name + ")";
}

void KQWIPageSelection::sortCatalogue()
{
    sortRecords(data->products, [this](const Product& product) { return getProductDisplayName(data, &product); });
    sortRecords(data->vendors, [](const Vendor& vendor) { return std::string(vendor.name); });
    sortRecords(data->formats, [](const Format& format) { return std::string(format.name); });
}

void KQWIPageSelection::setShowMode(int mode)
{
    showMode = mode;
    setRadioChecked(allProductsRadio, mode == showAllProducts);
    setRadioChecked(bundlesRadio, mode == showBundles);
    setRadioChecked(myUpdatesRadio, mode == showMyUpdates);
    if (betaRadio != nullptr)
        setRadioChecked(betaRadio, mode == showBeta);
    if (alphaRadio != nullptr)
        setRadioChecked(alphaRadio, mode == showAlpha);
    updateProductView();
}

void KQWIPageSelection::updateShowFilter()
{
    if (allProductsRadio == nullptr)
        return;
    allProductsRadio->info = data->destinationPlatform == 0
                                 ? "All Orvanta products organized by manufacturer incl. native Apple M1-supported "
                                   "products."
                                 : "All Orvanta products organized by manufacturer.";
}

bool KQWIPageSelection::aaxNativeFormatTicked() const
{
    for (const Format& format : data->formats)
        if (std::strncmp(format.key, "aaxnative", 9) == 0)
            return format.selected;
    return false;
}

void KQWIPageSelection::updateProductView()
{
    closedGroups.clear();
    collectClosedGroups(&treeRoot, closedGroups);
    aaxNativeTicked = aaxNativeFormatTicked();
    countAaxDsp = aaxNativeTicked && data->destinationPlatform != 4;

    resetTree();
    if (showMode == showAllProducts || showMode == showMyUpdates || showMode == showBeta || showMode == showAlpha)
        addVendorGroups();
    else if (showMode == showBundles)
        addBundleGroups();
    layOutTree();

    setSearchText(&treeRoot, searchField->getText().getString());

    treeBusy.exchange(true);
    restoreSelection(&treeRoot, showMode == showBundles);
    treeBusy.exchange(false);
}

// The root as constructed, with no rows; it keeps its command callback.
void KQWIPageSelection::resetTree()
{
    treeBusy.exchange(true);
    treeSelection.hovered = nullptr;
    treeSelection.tickedRows.clear();
    treeRoot.clear(&treeLayout);
    treeRoot.children.clear();
    lastHovered = nullptr;
    productScroll->invalid();
    treeRoot.name = "Select All";
    treeRoot.searchName = "select all";
    treeRoot.searchText.clear();
    treeRoot.open = true;
    treeRoot.formatMatch = true;
    treeRoot.selected = 0;
    treeRoot.lastClickState = 0;
    treeLayout.level = 0;
    treeLayout.rowIndex = 0;
    treeBusy.exchange(false);
}

void KQWIPageSelection::addProductRow(KQWITreeEntry* group, Product& product)
{
    auto* row = new KQWITreeEntry();
    row->kind = 1;
    row->data = data;
    row->setProduct(&product, countAaxDsp, "", getProductMatchFormatFilter(&product));
    group->pushback(row);
}

// A group without rows is deleted.
void KQWIPageSelection::keepGroup(KQWITreeEntry* group, const char* name, bool open)
{
    if (group->children.empty()) {
        delete group;
        return;
    }
    group->name = name;
    group->searchName = toLowerAscii(name);
    group->open = open;
    treeRoot.pushback(group);
}

// One open group per vendor: the products of the view's location, in My Updates only those
// with an update for a ticked format.
void KQWIPageSelection::addVendorGroups()
{
    const int wantedLocation = showMode == showBeta ? 1 : showMode == showAlpha ? 2 : 0;
    std::unordered_map<int32_t, std::vector<Product*>> byVendor;
    for (Product& product : data->products) {
        if (product.downloadLocation == nullptr || locationId(product) != wantedLocation)
            continue;
        if (showMode == showMyUpdates && !hasUpdateForTickedFormat(*data, product))
            continue;
        byVendor[product.vendorId].push_back(&product);
    }
    for (const Vendor& vendor : data->vendors) {
        auto* group = new KQWITreeEntry();
        group->info = vendor.text;
        for (Product* product : byVendor[vendor.id])
            addProductRow(group, *product);
        keepGroup(group, vendor.name, true);
    }
}

// One closed group per bundle: its release products in the order of its ids.
void KQWIPageSelection::addBundleGroups()
{
    std::unordered_map<int32_t, std::vector<Product*>> releaseById;
    for (Product& product : data->products)
        if (product.downloadLocation != nullptr && locationId(product) == 0)
            releaseById[product.id].push_back(&product);
    for (const Bundle& bundle : data->bundles) {
        auto* group = new KQWITreeEntry();
        group->info = bundle.text;
        for (int32_t id : bundle.productIds) {
            const auto found = releaseById.find(id);
            if (found == releaseById.end())
                continue;
            for (Product* product : found->second)
                addProductRow(group, *product);
        }
        keepGroup(group, bundle.name, false);
    }
}

// Closes the groups the user had closed, then makes and paints the rows and counts them.
void KQWIPageSelection::layOutTree()
{
    treeLayout.rowRect = VSTGUI::CRect(22, 10, 235, 36);
    for (KQWITreeEntry* group : treeRoot.children)
        if (std::find(closedGroups.begin(), closedGroups.end(), group->name) != closedGroups.end())
            group->open = false;

    treeBusy.exchange(true);
    treeLayout.level = 0;
    treeLayout.rowIndex = 0;
    treeRoot.create(&treeLayout);
    treeRoot.paint(&treeLayout);
    treeSelection.selectable = 0;
    treeSelection.ticked = 0;
    treeSelection.selectableDsp = 0;
    treeSelection.tickedDsp = 0;
    treeSelection.hovered = nullptr;
    treeSelection.tickedRows.clear();
    treeRoot.createSelection(&treeSelection);
    treeBusy.exchange(false);
}

void KQWIPageSelection::restoreSelection(KQWITreeEntry* root, bool bundleView)
{
    std::unordered_map<int32_t, std::vector<const SavedSelectionEntry*>> saved;
    for (const SavedSelectionEntry& entry : savedSelection)
        saved[entry.productId].push_back(&entry);
    std::vector<KQWITreeEntry*> pending(root->children.rbegin(), root->children.rend());
    while (!pending.empty()) {
        KQWITreeEntry* entry = pending.back();
        pending.pop_back();
        if (entry->kind != 1) {
            pending.insert(pending.end(), entry->children.rbegin(), entry->children.rend());
            continue;
        }
        if (entry->product == nullptr)
            continue;
        const auto found = saved.find(entry->product->id);
        if (found == saved.end())
            continue;
        for (const SavedSelectionEntry* tick : found->second)
            if (!bundleView
                || (entry->parent != nullptr && (tick->groupName.empty() || tick->groupName == entry->parent->name)))
                entry->setSelected(2, true);
    }
    root->NotifyTreeViewCommand(treeCommandSelectionChanged);
}

void KQWIPageSelection::saveSelection()
{
    savedSelection.clear();
    for (const KQWITreeEntry* row : treeSelection.tickedRows)
        if (row->parent != nullptr && row->product != nullptr)
            savedSelection.push_back({showMode == showBundles ? row->parent->name : std::string(), row->product->id});
}
