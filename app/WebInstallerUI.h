#pragma once

#include "ui/KQWIPageIds.h"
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
#include <vector>

class KQWIPageBase;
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
} // namespace VSTGUI

// The editor: owns the frame on the window's content view, the one WebInstallerData, the shared
// UI resources, the format bitmaps and the pages, switches pages by the results they report and
// runs the periodic idle step. Main thread only, except pageResultCallback. Page ids are those
// of ui/KQWIPageIds.h; each page's header names its results.
//
// What is done to one particular page goes through the protected page operations below, so the
// state machine and the idle cadences do not depend on the page classes.
//
// Workers: no page is released while a worker of its own runs, and the window's thread waits
// for workers only in close. A sign-out retires the selection page, which the loop pass
// releases once its image loader has ended. Close asks every page, retired ones too, to stop
// its workers and waits for them, at most workerWaitMilliseconds in all, before it frees
// anything they use. Pages whose workers still run then are cut off from the editor (a late
// result is dropped) and kept, with the catalogue object, for the rest of the process; close
// logs an ERROR line for it.
class WebInstallerUI : public VSTGUI::PluginGUIEditor, private VSTGUI::IControlListener
{
public:
    WebInstallerUI();
    ~WebInstallerUI() override;
    WebInstallerUI(const WebInstallerUI&) = delete;
    WebInstallerUI& operator=(const WebInstallerUI&) = delete;

    // False when the frame does not open on parent; nothing else is set up then.
    bool open(void* parent) override;
    // Stops and waits for the page workers (above), writes the user settings, deletes the
    // temporary packages, and releases the frame (with it the pages) and the catalogue object.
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

    // The page of an id; null for an id without a page and for a page not made.
    KQWIPageBase* pageFor(int id) const;
    int getCurrentPage() const { return currentPage; }
    WebInstallerData* getData() const { return data; }
    const std::string& getDestinationFolder() const { return destinationFolder; }
    const std::string& getExportPath() const { return exportPath; }

    // Visiting order of showPage, and creation order of setupPages.
    static constexpr KQWIPageId pageOrder[] = {pageIdEula,
                                               pageIdWelcome,
                                               pageIdLogin,
                                               pageIdGetMetadata,
                                               pageIdSelection,
                                               pageIdDownload,
                                               pageIdInstallation,
                                               pageIdInstallationComplete,
                                               pageIdInstallationFailed,
                                               pageIdVSTPath,
                                               pageIdUpdate,
                                               pageIdPreferences,
                                               pageIdQueryUpdatedPackages};

protected:
    // Page operations, by page id. Each does nothing for a page that does not exist.
    virtual void createPage(int id);
    virtual void showPageView(int id, bool shown);
    // Gives the page the data pointer; the selection and VST folder pages then build their
    // controls.
    virtual void handOverTo(int id);
    virtual void setUpdateMandatory(bool mandatory);
    // Asks the selection page's image loader to stop, takes the page out of the frame (released
    // by a later loop pass, once the loader has ended) and makes a new, empty one.
    virtual void replaceSelectionPage();
    // The installation page's copies of the export targets.
    virtual void passExportTargets();
    virtual void idleSelection();
    virtual void idleLogin();
    virtual void idleMetadata();
    virtual void idleScan();
    virtual void idleDownload();
    virtual void idleInstallation();
    virtual void idleUpdate();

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
    // FormatAAX, FormatAAXDSP, FormatAU, FormatNetDSP, FormatVenueAAX, FormatVST2, FormatVST3,
    // ButtonCheckbox.
    VSTGUI::CBitmap* bitmaps[8] = {};
    std::string destinationFolder;
    std::string exportPath;
    uint32_t nextIdle = 0;
    // How long close waits for the page workers, in all.
    uint32_t workerWaitMilliseconds = 3000;
    // Selection pages replaced at a sign-out, out of the frame but alive until a loop pass
    // finds their workers ended: the sign-out is reported from inside the old page's own
    // button, and its image loader may still be ending.
    std::vector<KQWIPageBase*> retiredPages;

private:
    void valueChanged(VSTGUI::CControl* control) override;
    // The frame is about to free every page.
    void forgetPages();
    void releaseRetiredPages();
    // The pages in the frame and those retired at a sign-out.
    std::vector<KQWIPageBase*> pagesWithWorkers() const;
    // False when some page worker still runs after workerWaitMilliseconds.
    bool stopPageWorkers();
    // Cuts the pages with running workers off from the editor and hands them, with the
    // catalogue object, to the process; the editor then forgets the catalogue. Nothing is kept
    // when the workers have ended meanwhile.
    void keepForRunningWorkers();

    std::deque<std::pair<int, int>> resultQueue;
    KQMutex resultQueueMutex;
    std::thread::id mainThread;
};
