#include "pages/KQWIPageSelection.h"

#include "ui/CKQWILinkButton.h"
#include "catalogue/WebInstallerData.h"
#include "services/KQDownload.h"
#include "base/KQUtils.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"

#include <unordered_set>

using VSTGUI::CRect;

bool KQWIPageSelection::rowInfoShown = false;

KQWIPageSelection::KQWIPageSelection(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                                     KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
    , lastHoverTime(static_cast<uint32_t>(kq_ticks()))
{
    const double width = rect.getWidth();
    const double height = rect.getHeight();
    typeColumnRect = CRect(6, 132, 224, height - 6);
    viewColumnRect = CRect(230, 132, 448, height - 6);
    productColumnRect = CRect(454, 132, 760, height - 6);
    sidePanelRect = CRect(766, 132, width - 6, height - 52);
    infoRect = CRect(766, 132, width - 6, 382);
    includedRect = CRect(766, 388, width - 6, height - 52);

    treeRoot.isRoot = true;
    treeRoot.open = true;
    treeRoot.formatMatch = true;
    treeRoot.name = "Select All";
    treeRoot.searchName = "select all";
    treeRoot.selection = &treeSelection;

    treeLayout.originX = 5;
    treeLayout.originY = 0;
    treeLayout.level = 0;
    treeLayout.rowIndex = 0;
    treeLayout.indent = 26;
    treeLayout.rowHeight = 20;
    treeLayout.loadBitmaps();
}

KQWIPageSelection::~KQWIPageSelection()
{
    removeControls();
}

uint32_t KQWIPageSelection::nowTicks()
{
    return static_cast<uint32_t>(kq_ticks());
}

void KQWIPageSelection::treeCommand(void* context, const int& command)
{
    if (context != nullptr)
        static_cast<KQWIPageSelection*>(context)->NotifyTreeViewCommand(command);
}

void KQWIPageSelection::setVisible(bool show, VSTGUI::CFrame*)
{
    // Without a catalogue the page has no controls to set up.
    if (!show || data == nullptr || logoutButton == nullptr) {
        setVisible(show);
        return;
    }
    logoutButton->titleLabel->setText(data->offline ? "Login" : "Logout");
    for (VSTGUI::CView* view : {static_cast<VSTGUI::CView*>(checkUpdatesButton), static_cast<VSTGUI::CView*>(userLabel),
                                static_cast<VSTGUI::CView*>(badgeLabel)})
        view->setVisible(!data->offline);
    if (!data->offline)
        badgeLabel->setText(data->atLeastThreeLocations ? "Developer"
                            : data->atLeastTwoLocations ? "Beta program"
                                                        : "");
    data->downloadedFiles.clear();
    data->downloadedLabels.clear();
    data->downloadedPaths.clear();
    updateInstallationType();
    resetImportInstallerState();
    // At most one loader of the page runs at a time.
    if (!data->offline && !imageLoaderRunning.exchange(true)) {
        imageLoaderStop.exchange(false);
        takeImageRequests();
        if (!workers.start(handleImageDownloadFunc, this))
            imageLoaderRunning.exchange(false);
    }
    invalid();
    setVisible(true);
}

void KQWIPageSelection::stopWorkers()
{
    imageLoaderStop.exchange(true);
    std::lock_guard<std::mutex> guard(imageMutex);
    if (imageTransfer != nullptr)
        imageTransfer->cancelDownload();
}

void KQWIPageSelection::destroy()
{
    stopWorkers();
    if (data == nullptr)
        return;
    std::unordered_set<const VSTGUI::CBitmap*> owned;
    for (const VSTGUI::SharedPointer<VSTGUI::CBitmap>& image : productImages)
        owned.insert(image.get());
    for (Product& product : data->products)
        if (owned.count(product.image) != 0)
            product.image = nullptr;
    for (Format& format : data->formats)
        format.checkbox = nullptr;
    // The page lets go of the catalogue: a sign-in may replace it before the page is released.
    data = nullptr;
}
