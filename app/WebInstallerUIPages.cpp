// What the editor does to each particular page. A page whose class is not part of the build
// yet has no pointer, and every operation on it does nothing.
#include "app/WebInstallerUI.h"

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
#include "platform/vstgui/CFrame.h"

using VSTGUI::CRect;

void WebInstallerUI::forgetPages()
{
    // Only the pointers are cleared; the frame holds the pages and frees them. Afterwards hasPage
    // is false for every id and the page operations do nothing, so a late call cannot touch a
    // freed page.
    pageWelcome = nullptr;
    pageEula = nullptr;
    pageLogin = nullptr;
    pageSelection = nullptr;
    pageDownload = nullptr;
    pageInstallation = nullptr;
    pageInstallationComplete = nullptr;
    pageInstallationFailed = nullptr;
    pageVSTPath = nullptr;
    pageGetMetadata = nullptr;
    pageUpdate = nullptr;
    pagePreferences = nullptr;
    pageQueryUpdatedPackages = nullptr;
}

KQWIPageBase* WebInstallerUI::pageFor(int id) const
{
    switch (id) {
    case pageIdEula: return pageEula;
    case pageIdWelcome: return pageWelcome;
    case pageIdLogin: return pageLogin;
    case pageIdGetMetadata: return pageGetMetadata;
    case pageIdSelection: return pageSelection;
    case pageIdDownload: return pageDownload;
    case pageIdInstallation: return pageInstallation;
    case pageIdVSTPath: return pageVSTPath;
    case pageIdInstallationComplete: return pageInstallationComplete;
    case pageIdInstallationFailed: return pageInstallationFailed;
    case pageIdUpdate: return pageUpdate;
    case pageIdPreferences: return pagePreferences;
    case pageIdQueryUpdatedPackages: return pageQueryUpdatedPackages;
    default: return nullptr;
    }
}

bool WebInstallerUI::hasPage(int id) const
{
    return pageFor(id) != nullptr;
}

// The licence, welcome and result pages build their controls in setupPage, which their
// constructors leave to the creator; the others build them themselves, except the VST folder
// page, which is built at each catalogue hand-over.
void WebInstallerUI::createPage(int id)
{
    if (frame == nullptr)
        return;
    const CRect pageRect(rect.left, rect.top, rect.right, rect.bottom);
    VSTGUI::IControlListener* listener = this;
    switch (id) {
    case pageIdEula:
        pageEula = new KQWIPageEula(listener, pageRect, id, &resources, parentView);
        pageEula->setupPage();
        break;
    case pageIdWelcome:
        pageWelcome = new KQWIPageWelcome(listener, pageRect, id, &resources, parentView);
        pageWelcome->setupPage();
        break;
    case pageIdLogin: pageLogin = new KQWIPageLogin(listener, pageRect, id, &resources, parentView); break;
    case pageIdGetMetadata:
        pageGetMetadata = new KQWIPageGetMetadata(listener, pageRect, id, &resources, parentView);
        pageGetMetadata->data = data;
        break;
    case pageIdSelection: pageSelection = new KQWIPageSelection(listener, pageRect, id, &resources, parentView); break;
    case pageIdDownload: pageDownload = new KQWIPageDownload(listener, pageRect, id, &resources, parentView); break;
    case pageIdInstallation:
        pageInstallation = new KQWIPageInstallation(listener, pageRect, id, &resources, parentView);
        break;
    case pageIdVSTPath: pageVSTPath = new KQWIPageVSTPath(listener, pageRect, id, &resources, parentView); break;
    case pageIdInstallationComplete:
        pageInstallationComplete = new KQWIPageInstallationComplete(listener, pageRect, id, &resources, parentView);
        pageInstallationComplete->setupPage();
        break;
    case pageIdInstallationFailed:
        pageInstallationFailed = new KQWIPageInstallationFailed(listener, pageRect, id, &resources, parentView);
        pageInstallationFailed->setupPage();
        break;
    case pageIdUpdate: pageUpdate = new KQWIPageUpdate(listener, pageRect, id, &resources, parentView); break;
    case pageIdPreferences:
        pagePreferences = new KQWIPagePreferences(listener, pageRect, id, &resources, parentView);
        break;
    case pageIdQueryUpdatedPackages:
        pageQueryUpdatedPackages = new KQWIPageQueryUpdatedPackages(listener, pageRect, id, &resources, parentView);
        break;
    default: return;
    }
    KQWIPageBase* page = pageFor(id);
    page->setResultCallback(pageResultCallback, this);
    frame->addView(page);
}

// The pages differ in how they are shown; those not named here take the view's visibility
// (the VST folder page its own virtual setVisible).
void WebInstallerUI::showPageView(int id, bool shown)
{
    KQWIPageBase* page = pageFor(id);
    if (page == nullptr)
        return;
    switch (id) {
    case pageIdWelcome:
        page->setVisible(shown);
        if (shown && frame != nullptr)
            frame->setFocusView(page);
        return;
    case pageIdLogin: pageLogin->setVisible(shown, nullptr); return;
    case pageIdGetMetadata: pageGetMetadata->setVisible(shown, nullptr); return;
    case pageIdSelection: pageSelection->setVisible(shown, nullptr); return;
    case pageIdDownload: pageDownload->setVisible(shown, nullptr); return;
    case pageIdInstallation: pageInstallation->setVisible(shown, nullptr); return;
    case pageIdInstallationComplete: pageInstallationComplete->setVisible(shown, nullptr); return;
    case pageIdInstallationFailed: pageInstallationFailed->setVisible(shown, nullptr); return;
    case pageIdUpdate:
        if (shown)
            pageUpdate->requestPrompt();
        page->setVisible(shown);
        return;
    case pageIdPreferences:
        pagePreferences->showSubPage(0);
        page->setVisible(shown);
        return;
    case pageIdQueryUpdatedPackages: pageQueryUpdatedPackages->setVisible(shown, nullptr); return;
    default: page->setVisible(shown); return;
    }
}

void WebInstallerUI::handOverTo(int id)
{
    KQWIPageBase* page = pageFor(id);
    if (page == nullptr)
        return;
    page->data = data;
    if (id == pageIdSelection || id == pageIdVSTPath)
        page->setupPage();
}

void WebInstallerUI::setUpdateMandatory(bool mandatory)
{
    if (pageUpdate != nullptr)
        pageUpdate->setMandatory(mandatory);
}

void WebInstallerUI::replaceSelectionPage()
{
    if (pageSelection != nullptr) {
        pageSelection->destroy();
        if (frame != nullptr)
            frame->removeView(pageSelection, false);
        retiredPages.push_back(pageSelection);
        pageSelection = nullptr;
    }
    createPage(pageIdSelection);
}

// A page whose workers still run stays, asked again to stop them (a cancel can come too early
// for a transfer that is being set up); the window's thread never waits for one.
void WebInstallerUI::releaseRetiredPages()
{
    std::vector<KQWIPageBase*> running;
    for (KQWIPageBase* page : retiredPages) {
        if (page->stopAndWaitForWorkers(0))
            page->forget();
        else
            running.push_back(page);
    }
    retiredPages.swap(running);
}

void WebInstallerUI::passExportTargets()
{
    if (pageInstallation == nullptr)
        return;
    pageInstallation->setExportTargets(destinationFolder, exportPath);
}

void WebInstallerUI::idleSelection()
{
    if (pageSelection != nullptr)
        pageSelection->doIdleThings();
}

void WebInstallerUI::idleLogin()
{
    if (pageLogin != nullptr)
        pageLogin->doIdleThings(currentPage == pageIdLogin);
}

void WebInstallerUI::idleMetadata()
{
    if (pageGetMetadata != nullptr)
        pageGetMetadata->doIdleThings();
}

void WebInstallerUI::idleScan()
{
    if (pageQueryUpdatedPackages != nullptr)
        pageQueryUpdatedPackages->doIdleThings();
}

void WebInstallerUI::idleDownload()
{
    if (pageDownload != nullptr)
        pageDownload->doIdleThings();
}

void WebInstallerUI::idleInstallation()
{
    if (pageInstallation != nullptr)
        pageInstallation->doIdleThings();
}

void WebInstallerUI::idleUpdate()
{
    if (pageUpdate != nullptr)
        pageUpdate->doIdleThings();
}
