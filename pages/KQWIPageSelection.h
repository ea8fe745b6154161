#pragma once

#include "pages/KQWISelection.h"
#include "pages/KQWITreeEntry.h"
#include "pages/KQWITreeLayout.h"
#include "ui/KQWIPageBase.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CRect.h"
#include "platform/vstgui/IPlatformBitmap.h"
#include "platform/vstgui/SharedPointer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CKQHoverTextLabel;
class CKQWICheckboxOnOffButton;
class CKQWIKickButton;
class CKQWILinkButton;
class CKQWIOnOffButton;
class CKQWIRadioKickButton;
class CKQWIScrollView;
class CKQWIView;
class CKQWatermarkTextEdit;
class KQDownload;
class Product;
class WebInstallerData;
namespace VSTGUI {
class CFrame;
class CKickButton;
class CTextLabel;
class CViewContainer;
} // namespace VSTGUI

// Page 5: installation type, destination platform, format filter, the catalogue's views and the
// product tree, the summary of the selection, the info panel and the product images. The page
// passes its state on only through WebInstallerData (the products' `selected` flags, the
// formats' ticks, the installation type and the platform). Everything runs on the main thread
// except the image loader, which hands its pictures over through the idle step.
class KQWIPageSelection : public KQWIPageBase
{
public:
    // Results reported to the editor.
    static constexpr int resultDownload = 4;
    static constexpr int resultInstallImported = 5;
    // From setupPage without a catalogue; the editor ignores it.
    static constexpr int resultNoData = 7;
    static constexpr int resultLogOut = 8;
    static constexpr int resultPreferences = 14;
    static constexpr int resultCheckForUpdates = 15;

    // Control tags.
    static constexpr int32_t tagInstallationType = 0;
    static constexpr int32_t tagPlatform = 1;
    static constexpr int32_t tagView = 2;
    static constexpr int32_t tagDownload = 4;
    static constexpr int32_t tagInstall = 5;
    static constexpr int32_t tagImport = 6;
    static constexpr int32_t tagLogOut = 8;
    static constexpr int32_t tagSearchField = 11;
    static constexpr int32_t tagClearSearch = 12;
    static constexpr int32_t tagMagnifier = 13;
    static constexpr int32_t tagPreferences = 14;
    static constexpr int32_t tagCheckForUpdates = 15;
    // The box of format i has tag tagFirstFormat + i.
    static constexpr int32_t tagFirstFormat = 10000;

    // Views (showMode).
    static constexpr int showAllProducts = 0;
    static constexpr int showMyUpdates = 3;
    static constexpr int showBeta = 4;
    static constexpr int showAlpha = 5;
    static constexpr int showBundles = 8;

    struct SavedSelectionEntry
    {
        // The bundle the row was ticked under in the bundle view; empty in the other views.
        std::string groupName;
        int32_t productId = -1;
    };

    struct IncludedRow
    {
        std::string name;
        // Belongs to includedScroll.
        VSTGUI::CTextLabel* label = nullptr;
    };

    // Builds no control; setupPage does, at each catalogue hand-over.
    KQWIPageSelection(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                      KQWIResources* resources, void* parentHandle);
    ~KQWIPageSelection() override;

    // Builds every control (a repeated call replaces the previous set); reports resultNoData
    // without a catalogue.
    void setupPage() override;
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using CViewContainer::setVisible;
    void valueChanged(VSTGUI::CControl* control) override;
    // Asks the image loader to stop, takes the product images and the format boxes back from
    // the catalogue (the page owns them) and forgets the catalogue; returns at once. The editor
    // calls it when it retires the page and releases the page once the loader has ended
    // (stopAndWaitForWorkers).
    void destroy();
    // Raises imageLoaderStop and cancels the running image transfer. A cancel that comes while
    // the transfer is still being set up is lost; asking again reaches it.
    void stopWorkers() override;

    // Views and tree building.
    void setShowMode(int mode);
    void updateShowFilter();
    void updateProductView();
    // Vendor name, a blank, the product name and, for a location other than release, the
    // location's name in parentheses.
    static std::string getProductDisplayName(const WebInstallerData* data, const Product* product);

    // Format filter, platform and search.
    void updateFormatView();
    void updateDestinationPlatform(int platform);
    bool getProductMatchFormatFilter(const Product* product) const;
    void setSearchText(KQWITreeEntry* root, const std::string& text);
    void getAvailableFormatsText(const Product* product, std::string& line1, std::string& line2,
                                 std::string& platforms) const;

    // Summary of the selection.
    void NotifyTreeViewCommand(int command);
    void updateProductScrollView();
    void updateTextSelectCount();
    void updateIncludedScrollView();
    void updateFilesize();
    // The ticked rows in tick order, one per product id.
    std::vector<KQWITreeEntry*> getUniqueSelectedProducts() const;

    // Info panel and product images.
    void updateInfoScrollView(const std::string& title, VSTGUI::CBitmap* bitmap, const std::string& line1,
                              const std::string& line2);
    static void hoverLabelEnterFunc(void* context, CKQHoverTextLabel* label);
    static void hoverLabelLeaveFunc(void* context, CKQHoverTextLabel* label);
    static void hoverButtonEnterFunc(void* context, CKQWIKickButton* button);
    static void hoverButtonLeaveFunc(void* context, CKQWIKickButton* button);
    static void hoverCheckboxEnterFunc(void* context, CKQWIOnOffButton* checkbox);
    static void hoverCheckboxLeaveFunc(void* context, CKQWIOnOffButton* checkbox);
    // The image loader's routine, on one of the page's workers; returns null.
    static void* handleImageDownloadFunc(void* page);

    // Input and idle.
    void updateInstallationType();
    void resetImportInstallerState();
    // Shows the outcome of an import: an empty path (the dialog was cancelled) resets the
    // panel, otherwise the file's name with the success lines, or with the failure's texts
    // that the import left in the data's messageLine1 and messageLine2.
    void showImportResult(bool ok, const std::string& path);
    void doIdleThings();

protected:
    // kq_ticks milliseconds; tests replace the clock.
    virtual uint32_t nowTicks();

private:
    // The tests reach the page's state and controls through this one struct (tests/support).
    friend struct SelectionPageTestAccess;

    // True while the info panel shows a row's information; one for the whole process.
    static bool rowInfoShown;

    std::atomic<bool> imageLoaderStop{false};
    std::atomic<bool> imageLoaderRunning{false};
    std::atomic<uint32_t> labelLeaveTime{0};
    std::atomic<bool> infoClearPending{false};
    bool aaxNativeTicked = true;
    bool countAaxDsp = false;
    std::vector<SavedSelectionEntry> savedSelection;
    std::vector<IncludedRow> includedRows;

    // The info panel, inside infoScroll.
    VSTGUI::CTextLabel* infoTitle = nullptr;
    VSTGUI::CTextLabel* infoPlatformsLabel = nullptr;
    VSTGUI::CTextLabel* infoLine1 = nullptr;
    VSTGUI::CTextLabel* infoLine2 = nullptr;
    CKQWIView* infoSeparator = nullptr;
    VSTGUI::CViewContainer* infoImage = nullptr;
    // The description, one label per line.
    std::vector<VSTGUI::CTextLabel*> infoLineLabels;
    std::string infoText;
    std::vector<CKQHoverTextLabel*> hoverLabels;

    // Controls; each belongs to the container it was added to.
    VSTGUI::CTextLabel* userLabel = nullptr;
    CKQWILinkButton* logoutButton = nullptr;
    CKQWILinkButton* checkUpdatesButton = nullptr;
    VSTGUI::CTextLabel* badgeLabel = nullptr;
    CKQWIRadioKickButton* installTypeRadio = nullptr;
    CKQWIRadioKickButton* exportTypeRadio = nullptr;
    CKQWIRadioKickButton* importTypeRadio = nullptr;
    CKQHoverTextLabel* platformLabel = nullptr;
    CKQWIRadioKickButton* win64Radio = nullptr;
    CKQWIRadioKickButton* win32Radio = nullptr;
    CKQWIRadioKickButton* macRadio = nullptr;
    CKQWIRadioKickButton* venueRadio = nullptr;
    CKQHoverTextLabel* filterLabel = nullptr;
    CKQWIRadioKickButton* allProductsRadio = nullptr;
    CKQWIRadioKickButton* bundlesRadio = nullptr;
    CKQWIRadioKickButton* myUpdatesRadio = nullptr;
    CKQWIRadioKickButton* betaRadio = nullptr;
    CKQWIRadioKickButton* alphaRadio = nullptr;
    VSTGUI::CTextLabel* selectCaption = nullptr;
    CKQWatermarkTextEdit* searchField = nullptr;
    VSTGUI::CKickButton* clearSearchButton = nullptr;
    VSTGUI::CKickButton* searchButton = nullptr;
    VSTGUI::CTextLabel* countLabel = nullptr;
    VSTGUI::CTextLabel* dspCountLabel = nullptr;
    CKQWIScrollView* productScroll = nullptr;
    VSTGUI::CTextLabel* sizeCaption = nullptr;
    VSTGUI::CTextLabel* sizeLabel = nullptr;
    CKQWIScrollView* infoScroll = nullptr;
    CKQHoverTextLabel* includedLabel = nullptr;
    CKQWIScrollView* includedScroll = nullptr;
    CKQWIKickButton* downloadInstallButton = nullptr;
    CKQWIKickButton* downloadExportButton = nullptr;
    CKQWIKickButton* installButton = nullptr;
    CKQWIKickButton* importButton = nullptr;
    VSTGUI::CViewContainer* importOkIcon = nullptr;
    VSTGUI::CViewContainer* importFailIcon = nullptr;
    VSTGUI::CTextLabel* importLine1 = nullptr;
    VSTGUI::CTextLabel* importLine2 = nullptr;
    VSTGUI::CTextLabel* importLine3 = nullptr;
    VSTGUI::CTextLabel* importLine4 = nullptr;
    VSTGUI::CViewContainer* linkHintPanel = nullptr;
    VSTGUI::CViewContainer* productLinkView = nullptr;

    // Page rectangles of the columns and panels.
    VSTGUI::CRect typeColumnRect;
    VSTGUI::CRect viewColumnRect;
    VSTGUI::CRect productColumnRect;
    VSTGUI::CRect sidePanelRect;
    VSTGUI::CRect infoRect;
    VSTGUI::CRect includedRect;

    VSTGUI::CViewContainer* productPanel = nullptr;
    VSTGUI::CViewContainer* viewPanel = nullptr;
    VSTGUI::CViewContainer* sidePanel = nullptr;
    VSTGUI::CViewContainer* importPanel = nullptr;
    CKQWIView* includedPanelView = nullptr;

    // The product tree: the page owns the root, the layout and the selection record.
    KQWITreeEntry treeRoot;
    // The tree is being rebuilt or repainted; the idle step waits meanwhile.
    std::atomic<bool> treeBusy{false};
    std::vector<std::string> closedGroups;
    KQWITreeLayout treeLayout;
    KQWISelection treeSelection;

    // What the info panel shows.
    KQWITreeEntry* lastHovered = nullptr;
    bool lastLinkHover = false;
    bool importOk = false;
    int showMode = showAllProducts;
    uint32_t lastHoverTime = 0;

    // One picture the loader decoded, waiting for the main thread.
    struct LoadedImage
    {
        size_t productIndex = 0;
        int32_t productId = -1;
        VSTGUI::PlatformBitmapPtr bitmap;
    };

    // What the loader needs of one product, copied at the show: the loader never reads the
    // catalogue, which a sign-in after a sign-out replaces while a retired page's loader may
    // still be ending.
    struct ImageRequest
    {
        size_t productIndex = 0;
        int32_t productId = -1;
        std::string imageUrl;
        std::string imageHash;
    };

    static void treeCommand(void* context, const int& command);
    void removeControls();
    CKQHoverTextLabel* addHoverLabel(VSTGUI::CViewContainer* container, const VSTGUI::CRect& rect, const char* text,
                                     const char* info);
    CKQWIRadioKickButton* addRadio(VSTGUI::CViewContainer* container, const VSTGUI::CRect& rect, int32_t tag,
                                   const char* title, const char* info, bool on);
    CKQWILinkButton* addLinkButton(const VSTGUI::CRect& rect, int32_t tag, const char* title);
    CKQWIKickButton* addBigButton(VSTGUI::CViewContainer* container, const VSTGUI::CRect& rect, int32_t tag,
                                  const char* title, bool visible);
    // A left-aligned label in colour 6 on a transparent back; font -1 keeps the default font.
    VSTGUI::CTextLabel* addLabel(VSTGUI::CViewContainer* container, const VSTGUI::CRect& rect, const char* text,
                                 int font);
    void addScrollTrack(VSTGUI::CViewContainer* container, const VSTGUI::CRect& rect);
    void buildTypeColumn(bool online);
    void buildViewPanel();
    void buildProductPanel();
    void buildSidePanel();
    void buildImportPanel();
    void buildLinkHintPanel();
    void tickFormatBoxes();
    // valueChanged's handlers, one per control tag; pressButton those of the kick buttons.
    void tickFormat(size_t index, bool ticked);
    void selectInstallationType(const VSTGUI::CControl* radio);
    void selectPlatform(const VSTGUI::CControl* radio);
    void selectView(const VSTGUI::CControl* radio);
    void searchTyped();
    void pressButton(int32_t tag);
    void downloadTickedProducts();
    void installImported();
    void runImport();
    void logOut();
    void clearSearch();
    // updateProductView's steps.
    bool aaxNativeFormatTicked() const;
    void resetTree();
    void addVendorGroups();
    void addBundleGroups();
    void addProductRow(KQWITreeEntry* group, Product& product);
    void keepGroup(KQWITreeEntry* group, const char* name, bool open);
    void layOutTree();
    void sortCatalogue();
    void restoreSelection(KQWITreeEntry* root, bool bundleView);
    void saveSelection();
    void setButtonEnabled(CKQWIKickButton* button, bool enabled);
    void showHoverInfo(const std::string& title, const std::string& info);
    // The clearing a caption's leaving left pending is for the caption's text alone: whatever
    // replaces that text drops it.
    void dropPendingInfoClear();
    void clearInfoPanel();
    void showHoveredRow(KQWITreeEntry* hovered, bool link);
    void takeLoadedImages();
    void takeImageRequests();
    void loadImages();
    VSTGUI::PlatformBitmapPtr fetchImage(const std::string& host, const std::string& url, const std::string& path);
    // A bitmap of the bundle, read on first use and kept with the page: every setup builds all
    // views anew, and decoding the pictures again cost a quarter of it.
    VSTGUI::SharedPointer<VSTGUI::CBitmap> bundleBitmap(const char* name, double scaleFactor);

    // Bundle bitmaps by name and scale, the window's thread's alone.
    std::map<std::pair<std::string, double>, VSTGUI::SharedPointer<VSTGUI::CBitmap>> bundleBitmaps;
    // The radio and checkbox bitmaps of the current set of controls.
    VSTGUI::SharedPointer<VSTGUI::CBitmap> radioBitmap;
    VSTGUI::SharedPointer<VSTGUI::CBitmap> checkboxBitmap;

    // Pictures handed from the loader to the idle step, under imageMutex.
    std::mutex imageMutex;
    std::vector<LoadedImage> loadedImages;
    // The transfer the loader waits on, for stopWorkers to cancel; under imageMutex.
    KQDownload* imageTransfer = nullptr;
    // Product indices whose image the loader has tried; the loader's alone.
    std::vector<bool> imageTried;
    // The loader's work, written by the show before it starts the loader (never while one
    // runs) and read by the loader alone: the first download location's host and the products.
    std::string imageHost;
    std::vector<ImageRequest> imageRequests;
    // The bitmaps set as the products' images.
    std::vector<VSTGUI::SharedPointer<VSTGUI::CBitmap>> productImages;
};
