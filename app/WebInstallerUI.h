#pragma once

#include "ui/KQWIResources.h"
#include "base/KQMutex.h"
#include "platform/vstgui/CRect.h"
#include "platform/vstgui/IControlListener.h"
#include "platform/vstgui/PluginGUIEditor.h"

#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <utility>

class KQWIPageDownload;
class KQWIPageEula;
class KQWIPageGetMetadata;
class KQWIPageInstallation;
class KQWIPageInstallationComplete;
class KQWIPageInstallationFailed;
class KQWIPageLogin;
class KQWIPagePreferences;
class KQWIPageQueryUpdatedPackages;
class KQWIPageSelection;
class KQWIPageUpdate;
class KQWIPageVSTPath;
class KQWIPageWelcome;
class WebInstallerData;
namespace VSTGUI {
class CBitmap;
class CControl;
class CView;
}

// The editor: owns the frame on the window's content view, the one WebInstallerData, the shared
// UI resources, the format bitmaps and the pages, switches pages by the results they report and
// runs the periodic idle step. Main thread only, except pageResultCallback.
//
// Page ids: 0 licence, 1 welcome, 2 sign-in, 3 catalogue progress, 5 selection, 6 download,
// 7 VST folder, 8 installation or export, 9 complete, 10 failed, 12 self-update,
// 13 preferences, 14 update scan; 4 and 11 have no page.
//
// What is done to one particular page goes through the protected page operations below, so the
// state machine and the idle cadences do not depend on the page classes.
class WebInstallerUI : public VSTGUI::PluginGUIEditor, private VSTGUI::IControlListener
{
public:
    WebInstallerUI();
    ~WebInstallerUI() override;
    WebInstallerUI(const WebInstallerUI&) = delete;
    WebInstallerUI& operator=(const WebInstallerUI&) = delete;

    // False when the frame does not open on parent; nothing else is set up then.
    bool open(void* parent) override;
    void close() override;
    void doIdleStuff() override;
    void idle() override;

    void setupPages(void* parent);
    void showPage(int id);
    void NotifyPageResult(int& page, int& result);
    // The one callback every page reports through, with the editor as context. On the thread
    // that made the editor the result is acted on at once; from any other thread it is queued
    // and taken, in order, at the start of the next doIdleStuff.
    static void pageResultCallback(void* context, int& page, int& result);
    void checkStayLoggedInAndShowNextPage();
    void resetPageSelection();
    void CheckForVST2Win();

    int getCurrentPage() const { return currentPage; }
    WebInstallerData* getData() const { return data; }
    const std::string& getDestinationFolder() const { return destinationFolder; }
    const std::string& getExportPath() const { return exportPath; }

    // The progress creeps of the idle step: the scan bar moves to the real value when that is
    // ahead, else by 0.01, and stays at most 0.9 until the work is done; the update bar moves
    // to the real percentage when that is ahead, else by 2, and never passes real + 90.
    static double creepScanProgress(double shown, float real);
    static uint64_t creepUpdatePercent(uint64_t shown, uint64_t real);

    // Visiting order of showPage, and creation order of setupPages.
    static constexpr int pageOrder[] = {0, 1, 2, 3, 5, 6, 8, 9, 10, 7, 12, 13, 14};

protected:
    // Page operations, by page id. Each does nothing for a page that does not exist.
    virtual void createPage(int id);
    virtual void showPageView(int id, bool shown);
    // Gives the page the data pointer; pages 5 and 7 then build their controls.
    virtual void handOverTo(int id);
    virtual void setUpdateMandatory(bool mandatory);
    // Stops the selection page's image loader, releases the page and makes a new, empty one.
    virtual void replaceSelectionPage();
    // The installation page's copies of the export targets.
    virtual void passExportTargets();
    virtual void idleSelection();
    // Return pressed in a sign-in field reports 8; a focus request moves the focus.
    virtual void idleLogin();
    virtual void idleMetadata();
    virtual void idleScan();
    virtual void idleDownload();
    virtual void idleInstallation();
    virtual void idleUpdate();
    // Cancels a running download when the window closes on page 6.
    virtual void cancelDownload();

    // Clocks and sleep of the idle step: editor ticks, kq_ticks milliseconds.
    virtual uint32_t editorTicks();
    virtual uint32_t nowTicks();
    virtual void sleepMilliseconds(unsigned milliseconds);

    // True when page id was made.
    virtual bool hasPage(int id) const;
    void quit();
    void handOverCatalogue();

    WebInstallerData* data = nullptr;
    void* parentView = nullptr;
    uint32_t stamp161 = 0;
    uint32_t stamp81 = 0;
    uint32_t stamp501 = 0;
    int currentPage = -1;
    KQWIResources resources;
    KQWIPageWelcome* pageWelcome = nullptr;
    KQWIPageEula* pageEula = nullptr;
    KQWIPageLogin* pageLogin = nullptr;
    KQWIPageSelection* pageSelection = nullptr;
    KQWIPageDownload* pageDownload = nullptr;
    KQWIPageInstallation* pageInstallation = nullptr;
    KQWIPageInstallationComplete* pageInstallationComplete = nullptr;
    KQWIPageInstallationFailed* pageInstallationFailed = nullptr;
    KQWIPageVSTPath* pageVSTPath = nullptr;
    KQWIPageGetMetadata* pageGetMetadata = nullptr;
    KQWIPageUpdate* pageUpdate = nullptr;
    KQWIPagePreferences* pagePreferences = nullptr;
    KQWIPageQueryUpdatedPackages* pageQueryUpdatedPackages = nullptr;
    // FormatAAX, FormatAAXDSP, FormatAU, FormatSoundgrid, FormatVenueAAX, FormatVST2, FormatVST3,
    // ButtonCheckbox.
    VSTGUI::CBitmap* bitmaps[8] = {};
    std::string destinationFolder;
    std::string exportPath;
    uint32_t nextIdle = 0;

private:
    void valueChanged(VSTGUI::CControl* control) override;
    // The frame is about to free every page.
    void forgetPages();

    std::deque<std::pair<int, int>> resultQueue;
    KQMutex resultQueueMutex;
    std::thread::id mainThread;
};
