#include "app/WebInstallerUI.h"

#include "app/KQMessageLoop.h"
#include "pages/KQWIPageDownload.h"
#include "pages/KQWIPageInstallation.h"
#include "pages/KQWIPageSelection.h"
#include "ui/KQWIPageEula.h"
#include "ui/KQWIPageGetMetadata.h"
#include "ui/KQWIPageInstallationComplete.h"
#include "ui/KQWIPageInstallationFailed.h"
#include "ui/KQWIPageLogin.h"
#include "ui/KQWIPagePreferences.h"
#include "ui/KQWIPageQueryUpdatedPackages.h"
#include "ui/KQWIPageUpdate.h"
#include "ui/KQWIPageVSTPath.h"
#include "ui/KQWIPageWelcome.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQUtils.h"
#include "base/KQVersion.h"
#include "base/KQWIDataHelper.h"
#include "base/Logger.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CNewFileSelector.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

using VSTGUI::CBitmap;
using VSTGUI::CFrame;
using VSTGUI::CNewFileSelector;
using VSTGUI::CRect;

// The bitmaps of the format icons and the check box, with their scale factors.
static const struct
{
    // The row order is the index order of the bitmaps member, so the two change together.
    const char* name;
    double scaleFactor;
} editorBitmaps[8] = {
    {"FormatAAX.png", 1.0},      {"FormatAAXDSP.png", 1.0}, {"FormatAU.png", 1.0},   {"FormatNetDSP.png", 1.0},
    {"FormatVenueAAX.png", 1.0}, {"FormatVST2.png", 1.0},   {"FormatVST3.png", 1.0}, {"ButtonCheckbox.png", 1.85},
};

// The pages that receive the data pointer at the catalogue hand-over, in order; the
// catalogue-progress page has it from its construction.
static const KQWIPageId handOverOrder[] = {pageIdEula,
                                           pageIdWelcome,
                                           pageIdLogin,
                                           pageIdSelection,
                                           pageIdDownload,
                                           pageIdInstallation,
                                           pageIdInstallationComplete,
                                           pageIdInstallationFailed,
                                           pageIdVSTPath,
                                           pageIdUpdate,
                                           pageIdPreferences,
                                           pageIdQueryUpdatedPackages};

// One switch label per (page, result) pair; both lie in 0 to 99.
static constexpr int transition(int page, int result)
{
    return page * 100 + result;
}

namespace {

// What close left to workers that outlived its wait, kept until the process ends.
struct KeptForWorkers
{
    WebInstallerData* data;
    std::vector<KQWIPageBase*> pages;
};

std::vector<KeptForWorkers>& keptForWorkers()
{
    static auto* kept = new std::vector<KeptForWorkers>();
    return *kept;
}

} // namespace

WebInstallerUI::WebInstallerUI() : PluginGUIEditor(nullptr), mainThread(std::this_thread::get_id())
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 700;
    rect.right = 1100;
    nextIdle = getTicks();
    Logger* log = Logger::getInstance();
    // The version and the build number, joined by a dot.
    log->version = OV_VERSION "." OV_BUILD_NUMBER;
    log->createLogPath();
    log->appName = "OV-Kitloom";
    log->createLogPath();
}

WebInstallerUI::~WebInstallerUI()
{
    Logger::getInstance()->enabled = false;
}

bool WebInstallerUI::open(void* parent)
{
    parentView = parent;
    PluginGUIEditor::open(parent);
    auto* newFrame = new CFrame(CRect(0, 0, 1100, 700), this);
    if (!newFrame->open(parent)) {
        newFrame->forget();
        return false;
    }
    newFrame->setBackgroundColor(uiColorTable[4]);
    data = new WebInstallerData(newFrame, parent);
    for (size_t i = 0; i < std::size(editorBitmaps); ++i)
        bitmaps[i] = ::loadBitmap(editorBitmaps[i].name, editorBitmaps[i].scaleFactor);
    data->importUserdata();
    if (frame != nullptr && frame != newFrame)
        frame->forget();
    frame = newFrame;
    setupPages(parent);
    if (UserData::instance().agreement)
        checkStayLoggedInAndShowNextPage();
    else
        showPage(pageIdEula);
    return true;
}

void WebInstallerUI::close()
{
    const bool stopped = stopPageWorkers();
    if (data != nullptr)
        data->exportUserdata();
    KQWIDataHelper::deleteTempFiles();
    if (!stopped)
        keepForRunningWorkers();
    releaseRetiredPages();
    CFrame* oldFrame = frame;
    frame = nullptr;
    forgetPages();
    // The frame's close gives up the creator's reference and, with it, every page.
    if (oldFrame != nullptr)
        oldFrame->close();
    for (CBitmap*& bitmap : bitmaps) {
        if (bitmap != nullptr)
            bitmap->forget();
        bitmap = nullptr;
    }
    delete data;
    data = nullptr;
    PluginGUIEditor::close();
}

std::vector<KQWIPageBase*> WebInstallerUI::pagesWithWorkers() const
{
    std::vector<KQWIPageBase*> pages = retiredPages;
    for (int id : pageOrder) {
        if (KQWIPageBase* page = pageFor(id))
            pages.push_back(page);
    }
    return pages;
}

// Every page is asked first, so that all workers end at once, then each is waited for out of
// one shared time budget.
bool WebInstallerUI::stopPageWorkers()
{
    const std::vector<KQWIPageBase*> pages = pagesWithWorkers();
    for (KQWIPageBase* page : pages)
        page->stopWorkers();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(workerWaitMilliseconds);
    bool stopped = true;
    for (KQWIPageBase* page : pages) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        stopped = page->stopAndWaitForWorkers(static_cast<uint32_t>(std::max<int64_t>(left.count(), 0))) && stopped;
    }
    return stopped;
}

// A running worker uses its page, the catalogue object and, through its reports, the editor;
// the editor goes, the rest stays. Workers that ended meanwhile need nothing kept. A retired
// page is out of the frame already: the editor's own reference goes to the kept list.
void WebInstallerUI::keepForRunningWorkers()
{
    KeptForWorkers kept{data, {}};
    std::vector<KQWIPageBase*> released;
    for (KQWIPageBase* page : retiredPages) {
        if (page->workers.running() == 0) {
            released.push_back(page);
            continue;
        }
        page->setResultCallback(nullptr, nullptr);
        kept.pages.push_back(page);
    }
    retiredPages.swap(released);
    for (int id : pageOrder) {
        KQWIPageBase* page = pageFor(id);
        if (page == nullptr || page->workers.running() == 0)
            continue;
        page->setResultCallback(nullptr, nullptr);
        page->remember();
        kept.pages.push_back(page);
    }
    if (kept.pages.empty())
        return;
    Logger::getInstance()->log(Logger::LOG_ERROR, "close(): " + std::to_string(kept.pages.size())
                                                      + " page(s) still run workers after "
                                                      + std::to_string(workerWaitMilliseconds)
                                                      + " ms; they and the catalogue are kept until the process ends");
    keptForWorkers().push_back(kept);
    data = nullptr;
}

void WebInstallerUI::setupPages(void* parent)
{
    // createPage passes both the parent view and the resources to the page constructors, so they
    // are set before the loop.
    parentView = parent;
    resources.viewRect = CRect(0, 0, 1100, 700);
    for (int id : pageOrder)
        createPage(id);
}

void WebInstallerUI::showPage(int id)
{
    for (int pageId : pageOrder) {
        if (pageId == pageIdSelection && !hasPage(pageIdSelection))
            continue;
        showPageView(pageId, pageId == id);
    }
    currentPage = id;
}

void WebInstallerUI::handOverCatalogue()
{
    for (int id : handOverOrder) {
        if (id == pageIdSelection && !hasPage(pageIdSelection))
            continue;
        handOverTo(id);
    }
}

void WebInstallerUI::quit()
{
    if (mainLoop != nullptr)
        mainLoop->quit();
}

void WebInstallerUI::NotifyPageResult(int& page, int& result)
{
    if (page < 0 || page >= 100 || result < 0 || result >= 100)
        return;
    switch (transition(page, result)) {
    case transition(pageIdEula, KQWIPageEula::resultAccepted): checkStayLoggedInAndShowNextPage(); break;
    case transition(pageIdEula, KQWIPageEula::resultDeclined): quit(); break;
    case transition(pageIdWelcome, KQWIPageWelcome::resultGetStarted): showPage(pageIdLogin); break;
    case transition(pageIdLogin, KQWIPageLogin::resultWelcome): showPage(pageIdWelcome); break;
    case transition(pageIdLogin, KQWIPageLogin::resultSignIn):
        if (data != nullptr)
            data->sendCredentials = true;
        showPage(pageIdGetMetadata);
        break;
    case transition(pageIdGetMetadata, KQWIPageGetMetadata::resultCatalogueReady):
        handOverCatalogue();
        showPage(pageIdSelection);
        break;
    case transition(pageIdGetMetadata, KQWIPageGetMetadata::resultBackToSignIn): showPage(pageIdLogin); break;
    case transition(pageIdGetMetadata, KQWIPageGetMetadata::resultUpdateRequired):
    case transition(pageIdGetMetadata, KQWIPageGetMetadata::resultUpdateOffered):
        handOverCatalogue();
        setUpdateMandatory(result == KQWIPageGetMetadata::resultUpdateRequired);
        showPage(pageIdUpdate);
        break;
    case transition(pageIdSelection, KQWIPageSelection::resultDownload): showPage(pageIdDownload); break;
    case transition(pageIdSelection, KQWIPageSelection::resultInstallImported): CheckForVST2Win(); break;
    case transition(pageIdSelection, KQWIPageSelection::resultLogOut):
        showPage(pageIdLogin);
        resetPageSelection();
        showPage(pageIdLogin);
        break;
    case transition(pageIdSelection, KQWIPageSelection::resultPreferences): showPage(pageIdPreferences); break;
    case transition(pageIdSelection, KQWIPageSelection::resultCheckForUpdates):
        showPage(pageIdQueryUpdatedPackages);
        break;
    case transition(pageIdDownload, KQWIPageDownload::resultCancelled): showPage(pageIdSelection); break;
    case transition(pageIdDownload, KQWIPageDownload::resultInstallOrSave): CheckForVST2Win(); break;
    case transition(pageIdDownload, KQWIPageDownload::resultGoBack): showPage(pageIdSelection); break;
    case transition(pageIdVSTPath, KQWIPageVSTPath::resultInstall): showPage(pageIdInstallation); break;
    case transition(pageIdVSTPath, KQWIPageVSTPath::resultGoBack): showPage(pageIdSelection); break;
    case transition(pageIdInstallation, KQWIPageInstallation::resultInstalled):
    case transition(pageIdInstallation, KQWIPageInstallation::resultExported):
        showPage(pageIdInstallationComplete);
        break;
    case transition(pageIdInstallation, KQWIPageInstallation::resultInstallationFailed):
    case transition(pageIdInstallation, KQWIPageInstallation::resultExportFailed):
        showPage(pageIdInstallationFailed);
        break;
    case transition(pageIdInstallationComplete, KQWIPageInstallationComplete::resultBuildAnother):
        showPage(pageIdSelection);
        break;
    case transition(pageIdInstallationComplete, KQWIPageInstallationComplete::resultExit): quit(); break;
    case transition(pageIdInstallationFailed, KQWIPageInstallationFailed::resultBuildAnother):
        showPage(pageIdSelection);
        break;
    case transition(pageIdInstallationFailed, KQWIPageInstallationFailed::resultExit): quit(); break;
    case transition(pageIdInstallationFailed, KQWIPageInstallationFailed::resultRetry): CheckForVST2Win(); break;
    case transition(pageIdUpdate, KQWIPageUpdate::resultNotNow):
        handOverCatalogue();
        showPage(pageIdSelection);
        break;
    case transition(pageIdUpdate, KQWIPageUpdate::resultExit): quit(); break;
    case transition(pageIdPreferences, KQWIPagePreferences::resultBack): showPage(pageIdSelection); break;
    case transition(pageIdQueryUpdatedPackages, KQWIPageQueryUpdatedPackages::resultScanEnded):
        showPage(pageIdSelection);
        break;
    default: break;
    }
}

void WebInstallerUI::pageResultCallback(void* context, int& page, int& result)
{
    if (context == nullptr)
        return;
    auto* editor = static_cast<WebInstallerUI*>(context);
    // A result from the main thread is handled at once and so overtakes any that workers queued
    // earlier; order holds only within the queue.
    if (std::this_thread::get_id() == editor->mainThread) {
        editor->NotifyPageResult(page, result);
        return;
    }
    editor->resultQueueMutex.lock();
    // The queue keeps copies, since the references belong to the caller and may be gone by the
    // next idle step.
    editor->resultQueue.emplace_back(page, result);
    editor->resultQueueMutex.unlock();
}

void WebInstallerUI::checkStayLoggedInAndShowNextPage()
{
    const UserData& user = UserData::instance();
    if (user.savePass && user.stayLoggedIn) {
        if (data != nullptr)
            data->sendCredentials = true;
        showPage(pageIdGetMetadata);
        return;
    }
    showPage(pageIdLogin);
}

void WebInstallerUI::resetPageSelection()
{
    replaceSelectionPage();
}

void WebInstallerUI::CheckForVST2Win()
{
    if (data == nullptr)
        return;
    if (KQWIDataHelper::getSystemOS(false) == 1 && data->isVSTSelected() && data->installationType == 0) {
        showPage(pageIdVSTPath);
        return;
    }
    if (data->installationType == 1) {
        const bool venue = data->destinationPlatform == 4;
        CNewFileSelector* selector = CNewFileSelector::create(frame, venue ? CNewFileSelector::kSelectDirectory
                                                                           : CNewFileSelector::kSelectSaveFile);
        if (selector == nullptr)
            return;
        if (venue) {
            selector->setTitle("Choose destination folder...");
        } else {
            selector->setTitle("Export product installer...");
            selector->setDefaultSaveName("Installer.ovbundle");
        }
        const bool chosen = selector->runModal() && selector->getNumSelectedFiles() > 0;
        const std::string path = chosen ? selector->getSelectedFile(0) : "";
        selector->forget();
        if (!chosen)
            return;
        if (venue)
            destinationFolder = path;
        else
            exportPath = path;
        passExportTargets();
    }
    showPage(pageIdInstallation);
}

void WebInstallerUI::doIdleStuff()
{
    releaseRetiredPages();
    std::deque<std::pair<int, int>> taken;
    resultQueueMutex.lock();
    taken.swap(resultQueue);
    resultQueueMutex.unlock();
    for (auto& [page, result] : taken)
        NotifyPageResult(page, result);

    uint32_t t = editorTicks();
    if (t < nextIdle) {
        sleepMilliseconds(8);
        t += 8;
        if (t < nextIdle - 50)
            return;
    }
    idle();
    nextIdle = t + 100;
}

void WebInstallerUI::idle()
{
    if (currentPage == pageIdSelection && hasPage(pageIdSelection))
        idleSelection();
    const uint32_t now = nowTicks();
    if (now - stamp501 >= 501) {
        stamp501 = now;
        idleLogin();
    }
    if (now - stamp161 >= 161) {
        stamp161 = now;
        if (currentPage == pageIdGetMetadata)
            idleMetadata();
        if (currentPage == pageIdQueryUpdatedPackages)
            idleScan();
    }
    if (now - stamp81 >= 81) {
        stamp81 = now;
        if (currentPage == pageIdDownload)
            idleDownload();
        if (currentPage == pageIdInstallation)
            idleInstallation();
        if (currentPage == pageIdUpdate)
            idleUpdate();
    }
    PluginGUIEditor::idle();
}

uint32_t WebInstallerUI::editorTicks()
{
    return getTicks();
}

uint32_t WebInstallerUI::nowTicks()
{
    return static_cast<uint32_t>(kq_ticks());
}

void WebInstallerUI::sleepMilliseconds(unsigned milliseconds)
{
    usleep(milliseconds * 1000);
}

// Control changes reaching this listener are dropped; pages steer the editor through
// pageResultCallback.
void WebInstallerUI::valueChanged(VSTGUI::CControl*) {}
