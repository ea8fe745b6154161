// The page's controls: setupPage builds them all at each catalogue hand-over.
#include "pages/KQWIPageSelection.h"

#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/CKQWIView.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/CScrollbar.h"
#include "platform/vstgui/CTextLabel.h"

#include <cstring>
#include <string>

using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::CRect;
using VSTGUI::CTextLabel;
using VSTGUI::CViewContainer;
using VSTGUI::SharedPointer;

namespace {

// Handed to the radios and the format boxes alike, so their titles line up.
constexpr double radioTextOffset = 32;
constexpr double rowStep = 20;

// A row with its top at 182 is followed by one at 202; the argument itself is not changed.
CRect nextRow(const CRect& rect)
{
    CRect moved = rect;
    moved.offset(0, rowStep);
    return moved;
}

// The case of the letters counts. A text shorter than the prefix does not match, as the comparison
// ends at its terminator. Neither pointer may be null.
bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The container takes over the new view; the returned pointer is good only as long as the view
// stays in it.
CViewContainer* addImageView(CViewContainer* container, const CRect& rect, CBitmap* bitmap)
{
    auto* view = new CViewContainer(rect);
    view->setBackground(bitmap);
    container->addView(view);
    return view;
}

// A scroll view with its scrollbar's colours by index.
CKQWIScrollView* addScrollView(CViewContainer* container, const CRect& rect, const CRect& content, int32_t style,
                               double scrollbarWidth, int background, int scroller, int frame, int barBackground)
{
    auto* scroll = new CKQWIScrollView(rect, content, style, scrollbarWidth);
    scroll->setBackgroundColor(uiColorTable[background]);
    // A style without a vertical bar gives null here, and the three bar colours are then unused.
    if (VSTGUI::CScrollbar* bar = scroll->getVerticalScrollbar()) {
        bar->setScrollerColor(uiColorTable[scroller]);
        bar->setFrameColor(uiColorTable[frame]);
        bar->setBackgroundColor(uiColorTable[barBackground]);
    }
    container->addView(scroll);
    scroll->resetScrollOffset();
    return scroll;
}

// The part of the user name before the first '@'. Without one, find returns npos and substr takes
// the whole name.
std::string userLabelText()
{
    const std::string& name = UserData::instance().username;
    return name.substr(0, name.find('@'));
}

} // namespace

// Held by the page and by the views it is given to, each with its own reference.
SharedPointer<CBitmap> KQWIPageSelection::bundleBitmap(const char* name, double scaleFactor)
{
    // The first use of a name and scale creates an empty entry, which is then filled. The scale is
    // part of the key, so one picture at two scales makes two entries, and a bitmap that failed to
    // load is tried again at the next call.
    SharedPointer<CBitmap>& bitmap = bundleBitmaps[{name, scaleFactor}];
    // With false the pointer takes over the reference that loadBitmap returns; adding another
    // would keep the bitmap alive for good.
    if (bitmap.get() == nullptr)
        bitmap = SharedPointer<CBitmap>(loadBitmap(name, scaleFactor), false);
    return bitmap;
}

// The tree first: its rows live in containers that go with the views.
void KQWIPageSelection::removeControls()
{
    treeRoot.clear(&treeLayout);
    treeRoot.children.clear();
    // These members point to rows that have just gone, and the idle step and the download read
    // them, so they are emptied along with the tree.
    treeSelection.hovered = nullptr;
    treeSelection.tickedRows.clear();
    lastHovered = nullptr;
    includedRows.clear();
    infoLineLabels.clear();
    hoverLabels.clear();
    // The formats belong to the catalogue and outlive the boxes. A null tells
    // hoverCheckboxEnterFunc that there is no box to compare.
    if (data != nullptr)
        for (Format& format : data->formats)
            format.checkbox = nullptr;
    removeAll();
}

// May run again on a page that is already built; without a catalogue the old controls stay and the
// editor gets resultNoData. The order of the builders matters: the boxes must exist before they
// are ticked, and the side panel before the link hint is put into it.
void KQWIPageSelection::setupPage()
{
    if (data == nullptr) {
        reportResult(resultNoData);
        return;
    }
    removeControls();
    showMode = showAllProducts;
    const bool online = !data->offline;
    // Without a connection importing is the one type left, so the stored type is overwritten
    // before the radios are built from it.
    if (!online) {
        data->installationType = 2;
        UserData::instance().installationType = 2;
    }
    sortCatalogue();
    setBackgroundColor(uiColorTable[4]);
    // Both bitmaps must be there before buildTypeColumn and buildViewPanel, which pass them to the
    // radios and boxes.
    radioBitmap = bundleBitmap("ButtonRadiobutton.png", 2.0);
    checkboxBitmap = bundleBitmap("ButtonCheckbox.png", 2.0);

    addImageView(this, resources->logoRect, resources->logoBitmap);
    // The plain backgrounds of the columns, added before the controls that lie on them. The member
    // is overwritten in each pass and ends up with the view for includedRect, the last in the
    // list.
    for (const CRect& rect : {typeColumnRect, infoRect, viewColumnRect, productColumnRect, includedRect}) {
        includedPanelView = new CKQWIView(rect, uiColorTable[2]);
        addView(includedPanelView);
    }
    userLabel = createTextLabel(CRect(0, 21, 1028, 40), userLabelText().c_str(), uiColorTable[8], uiColorTable[10],
                                VSTGUI::kRightText, resources->fonts[20], uiColorTable[10]);
    addView(userLabel);
    logoutButton = addLinkButton(CRect(950, 37, 1028, 56), tagLogOut, "Logout");
    checkUpdatesButton = addLinkButton(CRect(925, 66, 1028, 85), tagCheckForUpdates, "Check for Updates");
    const SharedPointer<CBitmap> preferences = bundleBitmap("ButtonPreferences.png", 2.0);
    const SharedPointer<CBitmap> preferencesHover = bundleBitmap("ButtonPreferencesHover.png", 2.0);
    addHoverKickButton(this, this, tagPreferences, preferences, preferencesHover, 1050, 27);
    badgeLabel = createTextLabel(CRect(980, 90, 1068, 105), "", uiColorTable[8], uiColorTable[10], VSTGUI::kRightText,
                                 resources->fonts[20], uiColorTable[10]);
    addView(badgeLabel);

    buildTypeColumn(online);
    buildViewPanel();
    updateShowFilter();
    buildProductPanel();
    buildSidePanel();
    buildImportPanel();
    updateProductView();
    updateFormatView();
    buildLinkHintPanel();

    // From here every format has its box. The AAX Native state is read afterwards, because it
    // depends on the ticks just set.
    tickFormatBoxes();
    aaxNativeTicked = aaxNativeFormatTicked();
    // Takes the same path as a click on the radio: selectInstallationType, then
    // updateInstallationType, which swaps the panels. It comes last because that touches controls
    // from all the builders.
    if (!online)
        valueChanged(importTypeRadio);
}

// A caption that explains itself in the info panel while the pointer is over it. The container
// owns the label; hoverLabels keeps a plain pointer, which removeControls drops before the views
// go.
CKQHoverTextLabel* KQWIPageSelection::addHoverLabel(CViewContainer* container, const CRect& rect, const char* text,
                                                    const char* info)
{
    auto* label = new CKQHoverTextLabel(rect, text, info, nullptr, 0);
    label->setFontColor(uiColorTable[6]);
    label->setBackColor(uiColorTable[10]);
    label->setHoriAlign(VSTGUI::kLeftText);
    label->setFont(resources->fonts[16]);
    label->setFrameColor(uiColorTable[10]);
    // The callbacks are static, so each needs the page as its context.
    label->onHoverEnter = hoverLabelEnterFunc;
    label->onHoverEnterContext = this;
    label->onHoverLeave = hoverLabelLeaveFunc;
    label->onHoverLeaveContext = this;
    container->addView(label);
    hoverLabels.push_back(label);
    return label;
}

// Without an info string the radio has no hover callbacks.
CKQWIRadioKickButton* KQWIPageSelection::addRadio(CViewContainer* container, const CRect& rect, int32_t tag,
                                                  const char* title, const char* info, bool on)
{
    // No addView follows: the container is passed to the constructor. radioBitmap must have been
    // loaded by then.
    auto* radio = new CKQWIRadioKickButton(rect, this, tag, radioBitmap, title, container, VSTGUI::kLeftText,
                                           resources->fonts[17], radioTextOffset, true);
    setTitleColors(radio, 10, 10, 6, 13, 10);
    setRadioChecked(radio, on);
    if (info == nullptr)
        return radio;
    radio->info = info;
    radio->onHoverEnter = hoverButtonEnterFunc;
    radio->onHoverEnterContext = this;
    radio->onHoverLeave = hoverButtonLeaveFunc;
    radio->onHoverLeaveContext = this;
    return radio;
}

// The click arrives through the tag in valueChanged, like that of any other button. The title is
// also copied to the url buffer, with 1024 as the limit.
CKQWILinkButton* KQWIPageSelection::addLinkButton(const CRect& rect, int32_t tag, const char* title)
{
    auto* link = new CKQWILinkButton(rect, this, tag, title, this, VSTGUI::kRightText, resources->fonts[5], true);
    setTitleColors(link, 10, 10, 6, 13, 10);
    kq_strncpy(link->url, title, 1024, '\0');
    return link;
}

// The page is the listener whichever container is passed, so the press always ends in
// valueChanged.
CKQWIKickButton* KQWIPageSelection::addBigButton(CViewContainer* container, const CRect& rect, int32_t tag,
                                                 const char* title, bool visible)
{
    return new CKQWIKickButton(rect, this, tag, title, container, VSTGUI::kCenterText, resources->fonts[14], visible);
}

// A negative font index passes no font, for labels that get their own later or show no text.
CTextLabel* KQWIPageSelection::addLabel(CViewContainer* container, const CRect& rect, const char* text, int font)
{
    CTextLabel* label = createTextLabel(rect, text, uiColorTable[6], uiColorTable[10], VSTGUI::kLeftText,
                                        font >= 0 ? resources->fonts[font] : nullptr, uiColorTable[10]);
    container->addView(label);
    return label;
}

// The thin rounded track drawn behind a scroll view's bar.
void KQWIPageSelection::addScrollTrack(CViewContainer* container, const CRect& rect)
{
    // A label without text serves as the track: its background and its frame are all that is
    // drawn.
    CTextLabel* track = addLabel(container, rect, "", -1);
    track->setBackColor(uiColorTable[23]);
    track->setFrameColor(uiColorTable[22]);
    track->setFrameWidth(1);
    track->setRoundRectRadius(4);
    track->setStyle(VSTGUI::kRoundRectStyle);
}

// Everything is placed from the row above it, so the column closes up when the first two radios
// are missing. Online the import radio is at 222, the platform caption at 262, the platform radios
// at 302 to 362, the filter caption at 472 and the first box at 502. Offline the import radio is
// at 182 and the first box at 462.
void KQWIPageSelection::buildTypeColumn(bool online)
{
    const int type = data->installationType;
    const int platform = data->destinationPlatform;
    addHoverLabel(this, CRect(16, 142, 214, 172), "Installation Type",
                  "Select to either install your bundle on this computer, or export your bundle to be "
                  "transferred to another system after download.");
    CRect row(24, 182, 196, 202);
    // After an earlier setup these would still point to removed views. Null also tells
    // updateInstallationType that the radios are not there.
    installTypeRadio = nullptr;
    exportTypeRadio = nullptr;
    if (online) {
        installTypeRadio =
            addRadio(this, row, tagInstallationType, "Download/Install",
                     "Click to download the selected products and install them to your computer.", type == 0);
        row = nextRow(row);
        exportTypeRadio = addRadio(this, row, tagInstallationType, "Download/Export",
                                   "Click to download the selected products and export them for transfer to "
                                   "another system.",
                                   type == 1);
        row = nextRow(row);
    }
    importTypeRadio =
        addRadio(this, row, tagInstallationType, "Import/Install",
                 "Click to import and install products that were transferred from another system.", type == 2);

    const CRect platformRect(16, row.top + 40, 188, row.top + 70);
    platformLabel = addHoverLabel(this, platformRect, "Platform",
                                  "Select the operating system on which your exported bundle will be installed.");
    // The caption and the platform radios start hidden; updateInstallationType shows them for an
    // export. Their space in the column is kept either way.
    platformLabel->setVisible(false);
    row = CRect(24, platformRect.top + 40, 196, platformRect.top + 60);
    // Each entry refers to the page's member itself, so the loop can store the new radio in it.
    // The numbers are the ones selectPlatform sets.
    const struct
    {
        CKQWIRadioKickButton*& radio;
        const char* title;
        int platform;
    } platforms[] = {{win64Radio, "Win (64-bit)", 2},
                     {win32Radio, "Win (32-bit)", 3},
                     {macRadio, "Mac", 0},
                     {venueRadio, "Venue | AAX", 4}};
    double venueTop = row.top;
    for (const auto& entry : platforms) {
        entry.radio = addRadio(this, row, tagPlatform, entry.title, nullptr, platform == entry.platform);
        entry.radio->setVisible(false);
        // Keeps the top of the last radio, since row already stands one step below it when the
        // loop ends.
        venueTop = row.top;
        row = nextRow(row);
    }

    const CRect filterRect(16, venueTop + 110, 188, venueTop + 130);
    filterLabel = addHoverLabel(this, filterRect, "Filter by:",
                                "Select the formats you wish to include in your bundle; only products available in "
                                "all selected formats will be shown upon selection.");
    row = CRect(24, filterRect.top + 30, 196, filterRect.top + 50);
    // The index goes into the tag and valueChanged takes it out again: the box at index 3 has
    // tagFirstFormat + 3. The formats must therefore keep their order while the boxes exist.
    for (size_t i = 0; i < data->formats.size(); ++i) {
        Format& format = data->formats[i];
        const char* title = std::strcmp(format.name, "AAX Native") == 0 ? "AAX" : format.name;
        auto* box =
            new CKQWICheckboxOnOffButton(row, this, tagFirstFormat + static_cast<int32_t>(i), checkboxBitmap, title,
                                         this, VSTGUI::kLeftText, resources->fonts[17], radioTextOffset, true);
        box->info = format.text;
        setTitleColors(box, 10, 10, 13, 13, 10);
        box->onHoverEnter = hoverCheckboxEnterFunc;
        box->onHoverEnterContext = this;
        box->onHoverLeave = hoverCheckboxLeaveFunc;
        box->onHoverLeaveContext = this;
        // Lent to the catalogue so that it can tick the box; the view still belongs to the page.
        format.checkbox = box;
        if (startsWith(format.key, "aaxdsp"))
            box->setVisible(false);
        // A box whose key starts with "venueaax" or "aaxdsp" leaves its row to the next one.
        // Online, with "aaxnative", "aaxdsp" and "vst3", the tops are 502, 522 and 522, and the
        // hidden box does not leave a gap.
        if (!startsWith(format.key, "venueaax") && !startsWith(format.key, "aaxdsp"))
            row = nextRow(row);
    }
}

// The rectangles are relative to the panel, not to the page. setupPage has set showMode to
// showAllProducts, so the first radio starts checked.
void KQWIPageSelection::buildViewPanel()
{
    viewPanel = new CViewContainer(CRect(240, 146, 438, 600));
    viewPanel->setBackgroundColor(uiColorTable[10]);
    addHoverLabel(viewPanel, CRect(0, 0, 438, 20),
                  "Show:", "Organize the plugin list by the following views in the Product Selection window.");
    CRect row(8, 38, 208, 58);
    allProductsRadio = addRadio(viewPanel, row, tagView, "All Products",
                                "All Orvanta products organized by manufacturer.", showMode == showAllProducts);
    row = nextRow(row);
    bundlesRadio = addRadio(viewPanel, row, tagView, "Subscription Bundles",
                            "All Orvanta products organized by Subscription Bundles.", showMode == showBundles);
    row = nextRow(row);
    myUpdatesRadio = addRadio(viewPanel, row, tagView, "My Updates",
                              "Your installed Orvanta products with available updates.", showMode == showMyUpdates);
    // Set to null first: selectView tests both, and pointers from an earlier setup would lead to
    // removed views.
    betaRadio = nullptr;
    alphaRadio = nullptr;
    if (data->atLeastTwoLocations) {
        row = nextRow(row);
        betaRadio = addRadio(viewPanel, row, tagView, "Beta", "All Orvanta products that are currently in beta.",
                             showMode == showBeta);
    }
    // Tested apart from the beta radio; row moves on only for radios that are built, so no gap
    // appears.
    if (data->atLeastThreeLocations) {
        row = nextRow(row);
        alphaRadio = addRadio(viewPanel, row, tagView, "Alpha", "All Orvanta products that are currently in alpha.",
                              showMode == showAlpha);
    }
    addView(viewPanel);
}

void KQWIPageSelection::buildProductPanel()
{
    productPanel = new CViewContainer(productColumnRect);
    productPanel->setBackgroundColor(uiColorTable[10]);
    selectCaption = addLabel(productPanel, CRect(10, 10, 296, 40), "Select Products:", 16);

    searchField = new CKQWatermarkTextEdit(CRect(10, 47, 296, 72), this, tagSearchField, productPanel,
                                           "search for products...", false, nullptr, nullptr, 0);
    searchField->setFont(resources->fonts[21]);
    searchField->setColorSheme(uiColorTable[4], uiColorTable[3], uiColorTable[6], uiColorTable[3]);
    searchField->setWatermarkColor(uiColorTable[5]);
    searchField->setFrameWidth(0);
    searchField->setHoriAlign(VSTGUI::kLeftText);
    searchField->setTextInset(VSTGUI::CPoint(25, 0));
    // The watermark lies exactly over the field. The loop below gives both the same rounded shape,
    // so their outlines match.
    searchField->watermarkLabel->setViewSize(searchField->getViewSize());
    for (VSTGUI::CParamDisplay* display : {static_cast<VSTGUI::CParamDisplay*>(searchField),
                                           static_cast<VSTGUI::CParamDisplay*>(searchField->watermarkLabel.get())}) {
        display->setStyle(VSTGUI::kRoundRectStyle);
        display->setRoundRectRadius(6);
    }
    searchField->resizeOnFocus = true;

    const SharedPointer<CBitmap> clear = bundleBitmap("ButtonClearSearch.png", 2.0);
    // The bitmap holds two frames, one above the other, so the button is half as high as the
    // picture: a bitmap of 16 by 32 gives a button from 277, 54 to 293, 70.
    clearSearchButton = new VSTGUI::CKickButton(CRect(277, 54, 277 + clear->getWidth(), 54 + clear->getHeight() / 2),
                                                this, tagClearSearch, clear, VSTGUI::CPoint(0, 0));
    productPanel->addView(clearSearchButton);
    const SharedPointer<CBitmap> magnifier = bundleBitmap("ButtonMagnifier.png", 2.0);
    // Cut in half like the clear button. Its tag has no action in pressButton.
    searchButton = new VSTGUI::CKickButton(CRect(17, 54, 17 + magnifier->getWidth(), 54 + magnifier->getHeight() / 2),
                                           this, tagMagnifier, magnifier);
    productPanel->addView(searchButton);

    countLabel = addLabel(productPanel, CRect(60, 105, 346, 135), "cTextSelectCount", 17);
    dspCountLabel = addLabel(productPanel, CRect(50, 123, 336, 153), "cTextSelectCount2", 17);
    // The track is added before the scroll view, because later views are drawn over earlier ones
    // and the bar has to lie on top.
    addScrollTrack(productPanel, CRect(290, 172, 300, 554));
    // The content starts as high as the view itself, 386, so there is nothing to scroll yet.
    productScroll = addScrollView(productPanel, CRect(1, 170, 302, 556), CRect(0, 0, 304, 386), 2, 14, 10, 16, 17, 10);

    // The tree builds its rows in these views, and removeControls clears it with the same layout.
    // The pointers have to be renewed at each setup, as the views are new.
    treeLayout.listContainer = productScroll;
    treeLayout.rootContainer = productPanel;
    treeLayout.resources = resources;
    // The tree reports back to the page through this static callback and its context.
    treeRoot.notify = treeCommand;
    treeRoot.notifyContext = this;

    addView(productPanel);
    productPanel->setVisible(true);
}

void KQWIPageSelection::buildSidePanel()
{
    sidePanel = new CViewContainer(sidePanelRect);
    sidePanel->setBackgroundColor(uiColorTable[10]);
    // Caption and value share one rectangle, the first aligned left and the second right, so they
    // read as one line.
    sizeCaption = addLabel(sidePanel, CRect(10, 483, 318, 509), "Filesize: ", 7);
    sizeLabel = addLabel(sidePanel, CRect(10, 483, 318, 509), "", 7);
    sizeLabel->setHoriAlign(VSTGUI::kRightText);

    infoScroll = addScrollView(sidePanel, CRect(1, 5, 327, 245), CRect(1, 5, 327, 11), 6, 16, 15, 16, 17, 18);
    // Title and lines all start in this place. updateInfoScrollView moves the platform caption and
    // the two format lines, and takes their size from infoLine1.
    const CRect lineRect(10, 0, 318, 30);
    infoTitle = addLabel(infoScroll, lineRect, "", 16);
    infoPlatformsLabel = addLabel(infoScroll, lineRect, "Available Formats:", -1);
    VSTGUI::CFontDesc* platformsFont = new VSTGUI::CFontDesc("Nunito", 12, VSTGUI::kBoldFace);
    infoPlatformsLabel->setFont(platformsFont);
    // The label holds its own reference to the font, so the one from new is given up here;
    // otherwise the font would leak at each setup.
    platformsFont->forget();
    infoLine1 = addLabel(infoScroll, lineRect, "", 18);
    infoLine2 = addLabel(infoScroll, lineRect, "", 18);
    // Added before the picture, so that it lies behind it and only its edge shows as a frame. Both
    // have no size until updateInfoScrollView gets a bitmap.
    infoSeparator = new CKQWIView(CRect(0, 0, 0, 0), CColor(155, 157, 160, 255));
    infoScroll->addView(infoSeparator);
    infoImage = new CViewContainer(CRect(0, 0, 0, 0));
    infoScroll->addView(infoImage);

    includedLabel = addHoverLabel(sidePanel, CRect(10, 266, 318, 286), "Included Plugins:",
                                  "This shows a running list of the products you have selected to be included in "
                                  "your bundle and downloaded for installation or export.");
    addScrollTrack(sidePanel, CRect(312, 308, 322, 464));
    includedScroll = addScrollView(sidePanel, CRect(0, 306, 324, 466), CRect(0, 0, 324, 6), 6, 14, 10, 16, 10, 10);

    // All three buttons take the same place, and just the first starts visible. They lie on the
    // page, not in the side panel, so hiding that panel does not hide them.
    const CRect buttonRect(765, 654, 1094, 689);
    downloadInstallButton = addBigButton(this, buttonRect, tagDownload, "Download & Install", true);
    setButtonEnabled(downloadInstallButton, false);
    // It has the same tag as the install variant: both lead to downloadTickedProducts, and the
    // installation type tells them apart.
    downloadExportButton = addBigButton(this, buttonRect, tagDownload, "Download & Export", false);
    installButton = addBigButton(this, buttonRect, tagInstall, "Install", false);
    addView(sidePanel);
}

// Takes the same rectangle as the side panel; updateInstallationType shows one or the other.
void KQWIPageSelection::buildImportPanel()
{
    importPanel = new CViewContainer(sidePanelRect);
    importPanel->setBackgroundColor(uiColorTable[10]);
    importPanel->setVisible(false);
    addLabel(importPanel, CRect(10, 266, 318, 286), "Click to import a product installer.", 17);
    importButton = addBigButton(importPanel, CRect(10, 296, 190, 331), tagImport, "Import", false);
    const SharedPointer<CBitmap> success = bundleBitmap("IconSuccess.png", 8.0);
    const SharedPointer<CBitmap> failure = bundleBitmap("IconFailure.png", 8.0);
    // Both icons end at 318 whatever their width, one 24 wide starting at 294. They share the
    // place because showImportResult shows just one of them.
    importOkIcon =
        addImageView(importPanel, CRect(318 - success->getWidth(), 356, 318, 356 + success->getHeight()), success);
    importFailIcon =
        addImageView(importPanel, CRect(318 - failure->getWidth(), 356, 318, 356 + failure->getHeight()), failure);
    importOkIcon->setVisible(false);
    importFailIcon->setVisible(false);
    importLine1 = addLabel(importPanel, CRect(10, 366, 318, 386), "", 17);
    importLine2 = addLabel(importPanel, CRect(10, 385, 318, 405), "", 17);
    // This line takes the quoted file name, which can be of any length; a long one is cut at its
    // end.
    importLine2->setTextTruncateMode(CTextLabel::kTruncateTail);
    importLine3 = addLabel(importPanel, CRect(10, 425, 318, 445), "", 17);
    importLine4 = addLabel(importPanel, CRect(10, 444, 318, 464), "", 17);
    addView(importPanel);
}

// Covers the info view while the pointer is on a row's link. It is the last view added to the side
// panel and so lies above the others.
void KQWIPageSelection::buildLinkHintPanel()
{
    const CRect veilRect(-1, -1, 329, 251);
    linkHintPanel = new CViewContainer(veilRect);
    linkHintPanel->setBackgroundColor(uiColorTable[10]);
    linkHintPanel->setVisible(false);
    CTextLabel* veil = addLabel(linkHintPanel, veilRect, "", -1);
    veil->setFrameWidth(0);
    // An opacity of 230 out of 255, about 90 percent, lets the product's text show faintly
    // beneath.
    veil->setBackColor(CColor(25, 27, 31, 230));
    const SharedPointer<CBitmap> link = bundleBitmap("ProductLinkLarge.png", 4.0);
    productLinkView = addImageView(linkHintPanel, CRect(120, 45, 120 + link->getWidth(), 45 + link->getHeight()), link);
    addLabel(linkHintPanel, CRect(-1, 149, 329, 169), "Click to open product homepage", 17)
        ->setHoriAlign(VSTGUI::kCenterText);
    addLabel(linkHintPanel, CRect(-1, 167, 329, 187), "in web browser.", 17)->setHoriAlign(VSTGUI::kCenterText);
    sidePanel->addView(linkHintPanel);
}

// From the saved mask when the settings file was read, else the first-start defaults.
void KQWIPageSelection::tickFormatBoxes()
{
    // The saved choice wins as a whole; the defaults are not mixed in. The catalogue ticks the
    // boxes through the function passed to it.
    if (data->settingsValid) {
        data->userData2FilterByCheckboxes(setCheckboxChecked);
        return;
    }
    // 0 is the Mac here, as in the platform radios. Formats whose key starts with "au" are ticked
    // only there; "aaxdsp" and "venueaax" match none of the prefixes and start unticked on any
    // system.
    const bool macHost = KQWIDataHelper::getSystemOS(false) == 0;
    for (Format& format : data->formats) {
        format.selected = (macHost && startsWith(format.key, "au")) || startsWith(format.key, "aaxnative")
                          || startsWith(format.key, "vst2") || startsWith(format.key, "vst3");
        // The flag and the box are set together, because the product list goes by the flag and the
        // user sees the box.
        setCheckboxChecked(format.checkbox, format.selected);
    }
}

// Locked: clicks are ignored and the colours are faint.
void KQWIPageSelection::setButtonEnabled(CKQWIKickButton* button, bool enabled)
{
    button->locked = !enabled;
    if (enabled)
        setTitleColors(button, 11, 13, 6, 6, 10);
    else
        setTitleColors(button, 12, 12, 7, 7, 10);
    // The title is a view of its own, so it is marked for redrawing here to show the new colours.
    button->titleLabel->invalid();
}
