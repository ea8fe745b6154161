// What the page's controls do, the switch between the installation types, the import panel
// and the idle step that follows the pointer over the tree.
#include "pages/KQWIPageSelection.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>

namespace {

// How long the panel keeps what the pointer left, in milliseconds.
constexpr uint32_t infoHoldTime = 1000;

// Both kinds of slash end a folder name: "a/b.pkg" and "a\b.pkg" give "b.pkg". A path without a
// slash comes back whole, one that ends in a slash gives an empty name.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The entry for all controls of the page. Tags from tagFirstFormat upwards belong to the format
// boxes and carry the index into data->formats, so every other tag has to stay below that value.
void KQWIPageSelection::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || data == nullptr)
        return;
    const int32_t tag = control->getTag();
    const bool pressed = control->getValue() > 0.5f;
    if (tag >= tagFirstFormat) {
        tickFormat(static_cast<size_t>(tag - tagFirstFormat), pressed);
        return;
    }
    // The radios and the search field act on each report, whatever their value; setupPage relies
    // on this when it passes in the import radio itself.
    switch (tag) {
    case tagInstallationType: selectInstallationType(control); return;
    case tagPlatform: selectPlatform(control); return;
    case tagView: selectView(control); return;
    case tagSearchField: searchTyped(); return;
    default: break;
    }
    // A kick button reports its press and its release, and acts on the press alone.
    if (pressed)
        pressButton(tag);
}

// A tag without a case, such as tagMagnifier, does nothing.
void KQWIPageSelection::pressButton(int32_t tag)
{
    switch (tag) {
    case tagDownload: downloadTickedProducts(); return;
    case tagInstall: installImported(); return;
    case tagImport: runImport(); return;
    case tagLogOut: logOut(); return;
    case tagClearSearch: clearSearch(); return;
    case tagPreferences: reportResult(resultPreferences); return;
    case tagCheckForUpdates: reportResult(resultCheckForUpdates); return;
    default: return;
    }
}

void KQWIPageSelection::tickFormat(size_t index, bool ticked)
{
    if (index >= data->formats.size())
        return;
    Format& format = data->formats[index];
    format.selected = ticked;
    setCheckboxChecked(format.checkbox, format.selected);
    // The last ticked box cannot be unticked.
    if (std::none_of(data->formats.begin(), data->formats.end(), [](const Format& f) { return f.selected; })) {
        // Unticking the one ticked format ends with the same choice as before, so the product view
        // needs no refresh.
        format.selected = true;
        setCheckboxChecked(format.checkbox, true);
        return;
    }
    updateProductView();
}

// Type 0 installs, 1 exports, 2 imports. Without a connection the first two radios are null and
// cannot match, since valueChanged has turned a null control away. The choice goes to the
// catalogue and to the user data alike.
void KQWIPageSelection::selectInstallationType(const VSTGUI::CControl* radio)
{
    const int type = radio == installTypeRadio ? 0 : radio == exportTypeRadio ? 1 : radio == importTypeRadio ? 2 : -1;
    if (type < 0)
        return;
    data->installationType = type;
    UserData::instance().installationType = type;
    updateInstallationType();
}

// The values are those given to the radios in buildTypeColumn; 1 belongs to no radio here.
void KQWIPageSelection::selectPlatform(const VSTGUI::CControl* radio)
{
    const int platform = radio == macRadio     ? 0
                         : radio == win64Radio ? 2
                         : radio == win32Radio ? 3
                         : radio == venueRadio ? 4
                                               : -1;
    if (platform < 0)
        return;
    updateDestinationPlatform(platform);
    // Set before the views are refreshed. With platform 4, the Venue radio, it is off even when
    // AAX Native is ticked.
    countAaxDsp = aaxNativeTicked && platform != 4;
    updateFormatView();
    updateProductView();
    updateShowFilter();
}

// The beta and alpha radios are null when the catalogue has too few locations; the mode then stays
// as it is.
void KQWIPageSelection::selectView(const VSTGUI::CControl* radio)
{
    const int mode = radio == allProductsRadio                      ? showAllProducts
                     : radio == bundlesRadio                        ? showBundles
                     : radio == myUpdatesRadio                      ? showMyUpdates
                     : radio == betaRadio && betaRadio != nullptr   ? showBeta
                     : radio == alphaRadio && alphaRadio != nullptr ? showAlpha
                                                                    : -1;
    if (mode >= 0)
        setShowMode(mode);
}

// The download page fetches what the products' flags name.
void KQWIPageSelection::downloadTickedProducts()
{
    // All flags are cleared first, so a product unticked since the last download is not fetched
    // again. Rows without a product are passed over, and a product ticked in two rows is simply
    // flagged twice.
    for (Product& product : data->products)
        product.selected = false;
    for (KQWITreeEntry* row : treeSelection.tickedRows)
        if (row->product != nullptr)
            row->product->selected = true;
    reportResult(resultDownload);
}

// The editor handles the result while the flag is set.
void KQWIPageSelection::installImported()
{
    // The flag is reset through this local pointer, so the last line needs nothing of the page
    // once the result has been reported.
    WebInstallerData* catalogue = data;
    catalogue->importing = true;
    reportResult(resultInstallImported);
    catalogue->importing = false;
}

void KQWIPageSelection::runImport()
{
    std::string path;
    // The call fills in the path, which showImportResult needs for success and failure alike.
    const bool imported = data->importInstaller(path);
    showImportResult(imported, path);
}

void KQWIPageSelection::logOut()
{
    // The catalogue is told first, because data is a member of the page and cannot be read after
    // the result.
    data->onLogOut();
    // The editor replaces the page on this result: nothing of it may be touched afterwards.
    reportResult(resultLogOut);
}

void KQWIPageSelection::searchTyped()
{
    setSearchText(&treeRoot, searchField->getText().getString());
    searchField->setActive(true);
}

void KQWIPageSelection::clearSearch()
{
    searchField->setText("");
    searchField->invalid();
    // Setting the text here is followed by an explicit update of the tree, which takes what the
    // field now holds.
    setSearchText(&treeRoot, searchField->getText().getString());
    searchField->setActive(false);
}

// Brings panels, radios and views in line with data->installationType. Types 0 and 1 share the
// side, view and product panels, type 2 shows the import panel in their stead.
void KQWIPageSelection::updateInstallationType()
{
    const int type = data->installationType;
    const int platform = data->destinationPlatform;
    importPanel->setVisible(type == 2);
    for (VSTGUI::CView* panel : {sidePanel, viewPanel, productPanel})
        panel->setVisible(type == 0 || type == 1);
    if (installTypeRadio != nullptr)
        setRadioChecked(installTypeRadio, type == 0);
    if (exportTypeRadio != nullptr)
        setRadioChecked(exportTypeRadio, type == 1);
    setRadioChecked(importTypeRadio, type == 2);
    platformLabel->setVisible(type == 1);
    for (CKQWIRadioKickButton* radio : {macRadio, win64Radio, win32Radio, venueRadio})
        radio->setVisible(type == 1);
    // An install sets a destination platform other than 0 back to 0, while an export applies the
    // stored one again: platform 2 becomes 0 for type 0 and stays 2 for type 1. An import leaves
    // it alone.
    if (type == 0 && platform != 0)
        updateDestinationPlatform(0);
    else if (type == 1 && platform != 0)
        updateDestinationPlatform(platform);
    updateFormatView();
    updateProductView();
    updateShowFilter();
    // Any earlier import result is dropped on each switch, which also locks the install button.
    resetImportInstallerState();
}

void KQWIPageSelection::resetImportInstallerState()
{
    importOk = false;
    importOkIcon->setVisible(false);
    importFailIcon->setVisible(false);
    for (VSTGUI::CTextLabel* line : {importLine1, importLine2, importLine3, importLine4}) {
        line->setText(" ");
        line->setDirty(true);
    }
    setButtonEnabled(installButton, false);
    importPanel->invalid();
    importPanel->setDirty(true);
}

// An empty path counts as no file at all and resets the panel, whatever ok says.
void KQWIPageSelection::showImportResult(bool ok, const std::string& path)
{
    importOk = ok;
    if (path.empty()) {
        resetImportInstallerState();
        return;
    }
    // The type is stored directly; updateInstallationType would end in resetImportInstallerState
    // and wipe the result shown below.
    data->installationType = 2;
    UserData::instance().installationType = 2;
    std::string quoted(1, '"');
    quoted += fileNameOf(path);
    quoted += '"';
    importLine1->setText(importOk ? "Successfully imported file" : "Import failed for file");
    importLine2->setText(quoted);
    importLine3->setText(importOk ? "Click INSTALL to" : data->messageLine1);
    importLine4->setText(importOk ? "start the installation." : data->messageLine2);
    importOkIcon->setVisible(importOk);
    importFailIcon->setVisible(!importOk);
    setButtonEnabled(installButton, importOk);
    importPanel->setDirty(true);
    importPanel->invalid();
}

// Two separate timers clear the panel: one for tree rows (rowInfoShown, lastHoverTime), one for
// captions, radios and boxes (infoClearPending, labelLeaveTime). Nothing happens while the tree is
// busy, and the loaded pictures are taken even before the info panel exists.
void KQWIPageSelection::doIdleThings()
{
    if (data == nullptr || treeBusy.load())
        return;
    takeLoadedImages();
    if (infoScroll == nullptr)
        return;
    const uint32_t now = nowTicks();
    KQWITreeEntry* hovered = treeSelection.hovered;
    if (hovered == nullptr) {
        if (rowInfoShown) {
            // Last over a row at 5000, the text stays up to 6000 and goes at the first idle step
            // from 6001 on. Until then lastHovered is kept, so a return to the same row does not
            // rebuild the panel.
            if (now - lastHoverTime > infoHoldTime) {
                infoImage->setVisible(false);
                clearInfoPanel();
                rowInfoShown = false;
            }
        } else {
            lastHovered = nullptr;
            linkHintPanel->setVisible(false);
        }
    } else {
        const bool link = hovered->row != nullptr && hovered->row->linkHover;
        // Without this test the panel and its labels would be rebuilt at every idle step while the
        // pointer rests on a row.
        if (hovered != lastHovered || link != lastLinkHover) {
            lastHovered = hovered;
            lastLinkHover = link;
            rowInfoShown = true;
            showHoveredRow(hovered, link);
        }
        lastHoverTime = nowTicks();
    }
    if (infoClearPending.load() && now - labelLeaveTime.load() > infoHoldTime) {
        clearInfoPanel();
        infoClearPending.exchange(false);
        labelLeaveTime.exchange(0);
    }
}

// Rows of kind 0 show their own name and text, other rows those of their product. Over a row's
// link the hint is laid on top and the text beneath stays; a row without a product changes
// nothing.
void KQWIPageSelection::showHoveredRow(KQWITreeEntry* hovered, bool link)
{
    if (hovered->kind == 0) {
        dropPendingInfoClear();
        linkHintPanel->setVisible(false);
        infoText = hovered->info;
        updateInfoScrollView(hovered->name, nullptr, "", "");
        infoImage->setVisible(false);
        return;
    }
    if (link) {
        linkHintPanel->setVisible(true);
        return;
    }
    const Product* product = hovered->product;
    if (product == nullptr)
        return;
    dropPendingInfoClear();
    std::string line1;
    std::string line2;
    std::string platforms;
    getAvailableFormatsText(product, line1, line2, platforms);
    // Before updateInfoScrollView, which starts the text below the picture only when the image
    // view is visible.
    infoImage->setVisible(product->image != nullptr);
    infoText = product->text;
    infoPlatformsLabel->setText(platforms);
    // The product's own picture: a product without one must not show the last one's frame.
    updateInfoScrollView(getProductDisplayName(data, product), product->image, line1, line2);
    linkHintPanel->setVisible(false);
}
