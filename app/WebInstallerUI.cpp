#include "app/WebInstallerUI.h"

#include "app/KQMessageLoop.h"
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

#include <unistd.h>

using VSTGUI::CBitmap;
using VSTGUI::CFrame;
using VSTGUI::CNewFileSelector;
using VSTGUI::CRect;

// The bitmaps of the format icons and the check box, with their scale factors.
static const struct
{
    const char* name;
    double scaleFactor;
} editorBitmaps[8] = {
    {"FormatAAX.png", 1.0},      {"FormatAAXDSP.png", 1.0}, {"FormatAU.png", 1.0},
    {"FormatSoundgrid.png", 1.0}, {"FormatVenueAAX.png", 1.0}, {"FormatVST2.png", 1.0},
    {"FormatVST3.png", 1.0},      {"ButtonCheckbox.png", 1.85},
};

// Ids of the pages that receive the data pointer at the catalogue hand-over, in order; page 3
// has it from its construction.
static const int handOverOrder[] = {0, 1, 2, 5, 6, 8, 9, 10, 7, 12, 13, 14};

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
        showPage(0);
    return true;
}

void WebInstallerUI::close()
{
    if (currentPage == 6)
        cancelDownload();
    if (data != nullptr)
        data->exportUserdata();
    KQWIDataHelper::deleteTempFiles();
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

void WebInstallerUI::setupPages(void* parent)
{
    parentView = parent;
    resources.viewRect = CRect(0, 0, 1100, 700);
    for (int id : pageOrder)
        createPage(id);
}

void WebInstallerUI::showPage(int id)
{
    for (int pageId : pageOrder) {
        if (pageId == 5 && !hasPage(5))
            continue;
        showPageView(pageId, pageId == id);
    }
    currentPage = id;
}

void WebInstallerUI::handOverCatalogue()
{
    for (int id : handOverOrder) {
        if (id == 5 && !hasPage(5))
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
    const int pair = page * 100 + result;
    switch (pair) {
    case 0 * 100 + 1: checkStayLoggedInAndShowNextPage(); break;
    case 0 * 100 + 2: quit(); break;
    case 1 * 100 + 1: showPage(2); break;
    case 2 * 100 + 7: showPage(1); break;
    case 2 * 100 + 8:
        if (data != nullptr)
            data->sendCredentials = true;
        showPage(3);
        break;
    case 3 * 100 + 0:
        handOverCatalogue();
        showPage(5);
        break;
    case 3 * 100 + 1: showPage(2); break;
    case 3 * 100 + 2:
    case 3 * 100 + 3:
        handOverCatalogue();
        setUpdateMandatory(result == 2);
        showPage(12);
        break;
    case 5 * 100 + 4: showPage(6); break;
    case 5 * 100 + 5: CheckForVST2Win(); break;
    case 5 * 100 + 8:
        showPage(2);
        resetPageSelection();
        showPage(2);
        break;
    case 5 * 100 + 14: showPage(13); break;
    case 5 * 100 + 15: showPage(14); break;
    case 6 * 100 + 1: showPage(5); break;
    case 6 * 100 + 2: CheckForVST2Win(); break;
    case 6 * 100 + 3: showPage(5); break;
    case 7 * 100 + 2: showPage(8); break;
    case 7 * 100 + 3: showPage(5); break;
    case 8 * 100 + 0:
    case 8 * 100 + 2: showPage(9); break;
    case 8 * 100 + 1:
    case 8 * 100 + 3: showPage(10); break;
    case 9 * 100 + 0: showPage(5); break;
    case 9 * 100 + 1: quit(); break;
    case 10 * 100 + 0: showPage(5); break;
    case 10 * 100 + 1: quit(); break;
    case 10 * 100 + 2: CheckForVST2Win(); break;
    case 12 * 100 + 2:
        handOverCatalogue();
        showPage(5);
        break;
    case 12 * 100 + 3: quit(); break;
    case 13 * 100 + 0: showPage(5); break;
    case 14 * 100 + 1: showPage(5); break;
    default: break;
    }
}

void WebInstallerUI::pageResultCallback(void* context, int& page, int& result)
{
    if (context == nullptr)
        return;
    auto* editor = static_cast<WebInstallerUI*>(context);
    if (std::this_thread::get_id() == editor->mainThread) {
        editor->NotifyPageResult(page, result);
        return;
    }
    editor->resultQueueMutex.lock();
    editor->resultQueue.emplace_back(page, result);
    editor->resultQueueMutex.unlock();
}

void WebInstallerUI::checkStayLoggedInAndShowNextPage()
{
    const UserData& user = UserData::instance();
    if (user.savePass && user.stayLoggedIn) {
        if (data != nullptr)
            data->sendCredentials = true;
        showPage(3);
        return;
    }
    showPage(2);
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
        showPage(7);
        return;
    }
    if (data->installationType == 1) {
        const bool venue = data->destinationPlatform == 4;
        CNewFileSelector* selector = CNewFileSelector::create(
            frame, venue ? CNewFileSelector::kSelectDirectory : CNewFileSelector::kSelectSaveFile);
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
    showPage(8);
}

void WebInstallerUI::doIdleStuff()
{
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
    if (currentPage == 5 && hasPage(5))
        idleSelection();
    const uint32_t now = nowTicks();
    if (now - stamp501 >= 501) {
        stamp501 = now;
        idleLogin();
    }
    if (now - stamp161 >= 161) {
        stamp161 = now;
        if (currentPage == 3)
            idleMetadata();
        if (currentPage == 14)
            idleScan();
    }
    if (now - stamp81 >= 81) {
        stamp81 = now;
        if (currentPage == 6)
            idleDownload();
        if (currentPage == 8)
            idleInstallation();
        if (currentPage == 12)
            idleUpdate();
    }
    PluginGUIEditor::idle();
}

double WebInstallerUI::creepScanProgress(double shown, float real)
{
    double next = shown < real ? real : shown + 0.01;
    if (real < 1.0f)
        next = std::min(next, 0.9);
    return next;
}

uint64_t WebInstallerUI::creepUpdatePercent(uint64_t shown, uint64_t real)
{
    const uint64_t next = real > shown ? real : shown + 2;
    return std::min(next, real + 90);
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

void WebInstallerUI::valueChanged(VSTGUI::CControl*) {}
