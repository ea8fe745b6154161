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

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void KQWIPageSelection::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || data == nullptr)
        return;
    const int32_t tag = control->getTag();
    const bool pressed = control->getValue() > 0.5f;
    if (tag >= tagFirstFormat) {
        const size_t index = static_cast<size_t>(tag - tagFirstFormat);
        if (index >= data->formats.size())
            return;
        Format& format = data->formats[index];
        format.selected = pressed;
        setCheckboxChecked(format.checkbox, format.selected);
        // The last ticked box cannot be unticked.
        if (std::none_of(data->formats.begin(), data->formats.end(), [](const Format& f) { return f.selected; })) {
            format.selected = true;
            setCheckboxChecked(format.checkbox, true);
            return;
        }
        updateProductView();
        return;
    }
    switch (tag) {
    case tagInstallationType: {
        const int type = control == installTypeRadio ? 0 : control == exportTypeRadio ? 1 : control == importTypeRadio ? 2 : -1;
        if (type < 0)
            return;
        data->installationType = type;
        UserData::instance().installationType = type;
        updateInstallationType();
        return;
    }
    case tagPlatform: {
        const int platform = control == macRadio     ? 0
                             : control == win64Radio ? 2
                             : control == win32Radio ? 3
                             : control == venueRadio ? 4
                                                     : -1;
        if (platform < 0)
            return;
        updateDestinationPlatform(platform);
        countAaxDsp = aaxNativeTicked && platform != 4;
        updateFormatView();
        updateProductView();
        updateShowFilter();
        return;
    }
    case tagView: {
        const int mode = control == allProductsRadio                         ? showAllProducts
                         : control == bundlesRadio                           ? showBundles
                         : control == myUpdatesRadio                         ? showMyUpdates
                         : control == betaRadio && betaRadio != nullptr      ? showBeta
                         : control == alphaRadio && alphaRadio != nullptr    ? showAlpha
                                                                             : -1;
        if (mode >= 0)
            setShowMode(mode);
        return;
    }
    case tagDownload:
        if (!pressed)
            return;
        for (Product& product : data->products)
            product.selected = false;
        for (KQWITreeEntry* row : treeSelection.tickedRows)
            if (row->product != nullptr)
                row->product->selected = true;
        reportResult(resultDownload);
        return;
    case tagInstall: {
        if (!pressed)
            return;
        WebInstallerData* catalogue = data;
        catalogue->importing = true;
        reportResult(resultInstallImported);
        catalogue->importing = false;
        return;
    }
    case tagImport: {
        if (!pressed)
            return;
        std::string path;
        const bool imported = data->importInstaller(path);
        showImportResult(imported, path);
        return;
    }
    case tagLogOut:
        if (!pressed)
            return;
        data->onLogOut();
        // The editor replaces the page on this result: nothing of it may be touched afterwards.
        reportResult(resultLogOut);
        return;
    case tagSearchField:
        setSearchText(&treeRoot, searchField->getText().getString());
        searchField->setActive(true);
        return;
    case tagClearSearch:
        if (!pressed)
            return;
        searchField->setText("");
        searchField->invalid();
        setSearchText(&treeRoot, searchField->getText().getString());
        searchField->setActive(false);
        return;
    case tagPreferences:
        if (pressed)
            reportResult(resultPreferences);
        return;
    case tagCheckForUpdates:
        if (pressed)
            reportResult(resultCheckForUpdates);
        return;
    default:
        return;
    }
}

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
    if (type == 0 && platform != 0)
        updateDestinationPlatform(0);
    else if (type == 1 && platform != 0)
        updateDestinationPlatform(platform);
    updateFormatView();
    updateProductView();
    updateShowFilter();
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

void KQWIPageSelection::showImportResult(bool ok, const std::string& path)
{
    importOk = ok;
    if (path.empty()) {
        resetImportInstallerState();
        return;
    }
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
    infoImage->setVisible(product->image != nullptr);
    infoText = product->text;
    infoPlatformsLabel->setText(platforms);
    // The product's own picture: a product without one must not show the last one's frame.
    updateInfoScrollView(getProductDisplayName(data, product), product->image, line1, line2);
    linkHintPanel->setVisible(false);
}
