// What the editor does to each particular page. A page whose class is not part of the build
// yet has no pointer, and every operation on it does nothing.
#include "app/WebInstallerUI.h"

#include "ui/CKQWIProgressBar.h"
#include "ui/CKQWatermarkTextEdit.h"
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
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CFrame.h"

#include <algorithm>

using VSTGUI::CRect;

static float clampedBarValue(double value)
{
    // The creeping values can exceed the full bar: an update percentage of 130 arrives as 1.3 and
    // is drawn as 1.
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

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

bool WebInstallerUI::hasPage(int id) const
{
    // The mapping of ids to pointers is repeated in createPage, showPageView and handOverTo, so a
    // new page has to be added to each of them, and its pointer to forgetPages. Ids without a
    // page, such as 4 and 11, give false.
    switch (id) {
    case 0: return pageEula != nullptr;
    case 1: return pageWelcome != nullptr;
    case 2: return pageLogin != nullptr;
    case 3: return pageGetMetadata != nullptr;
    case 5: return pageSelection != nullptr;
    case 6: return pageDownload != nullptr;
    case 7: return pageVSTPath != nullptr;
    case 8: return pageInstallation != nullptr;
    case 9: return pageInstallationComplete != nullptr;
    case 10: return pageInstallationFailed != nullptr;
    case 12: return pageUpdate != nullptr;
    case 13: return pagePreferences != nullptr;
    case 14: return pageQueryUpdatedPackages != nullptr;
    default: return false;
    }
}

// The licence, welcome and result pages build their controls in setupPage, which their
// constructors leave to the creator; the others build them themselves, except the VST folder
// page, which is built at each catalogue hand-over.
void WebInstallerUI::createPage(int id)
{
    // The frame is what owns a page, so none is made without one.
    if (frame == nullptr)
        return;
    // With the rectangle set in the editor's constructor, each page covers the full 1100 by 700
    // area.
    const CRect pageRect(rect.left, rect.top, rect.right, rect.bottom);
    // The listener base is private, so this conversion is possible only inside the class.
    VSTGUI::IControlListener* listener = this;
    KQWIPageBase* page = nullptr;
    switch (id) {
    case 0:
        page = pageEula = new KQWIPageEula(listener, pageRect, id, &resources, parentView);
        // The result callback is set at the end of this method, so setupPage cannot report through
        // it yet.
        page->setupPage();
        break;
    case 1:
        page = pageWelcome = new KQWIPageWelcome(listener, pageRect, id, &resources, parentView);
        page->setupPage();
        break;
    case 2: page = pageLogin = new KQWIPageLogin(listener, pageRect, id, &resources, parentView); break;
    case 3:
        page = pageGetMetadata = new KQWIPageGetMetadata(listener, pageRect, id, &resources, parentView);
        // This page is shown before any hand-over takes place: its own results 0, 2 and 3 trigger
        // the first one. It therefore needs the pointer from the start.
        pageGetMetadata->data = data;
        break;
    case 7: page = pageVSTPath = new KQWIPageVSTPath(listener, pageRect, id, &resources, parentView); break;
    case 9:
        page = pageInstallationComplete = new KQWIPageInstallationComplete(listener, pageRect, id, &resources, parentView);
        page->setupPage();
        break;
    case 10:
        page = pageInstallationFailed = new KQWIPageInstallationFailed(listener, pageRect, id, &resources, parentView);
        page->setupPage();
        break;
    case 12: page = pageUpdate = new KQWIPageUpdate(listener, pageRect, id, &resources, parentView); break;
    case 13: page = pagePreferences = new KQWIPagePreferences(listener, pageRect, id, &resources, parentView); break;
    case 14:
        page = pageQueryUpdatedPackages = new KQWIPageQueryUpdatedPackages(listener, pageRect, id, &resources, parentView);
        break;
    // Leaves before the shared steps below, which would otherwise use a null page.
    default: return;
    }
    // Each page gets the same callback with this editor as context, so the editor has to outlive
    // whatever may still report.
    page->setResultCallback(pageResultCallback, this);
    // From here the frame holds the page; the member pointer is only a way to reach it and is
    // never deleted.
    frame->addView(page);
}

void WebInstallerUI::showPageView(int id, bool shown)
{
    switch (id) {
    case 0:
        if (pageEula != nullptr)
            pageEula->setVisible(shown);
        break;
    case 1:
        if (pageWelcome == nullptr)
            break;
        pageWelcome->setVisible(shown);
        // The page is made visible before it takes the focus. No other page gets the frame's focus
        // in this method.
        if (shown && frame != nullptr)
            frame->setFocusView(pageWelcome);
        break;
    case 2:
        if (pageLogin != nullptr)
            pageLogin->setVisible(shown, nullptr);
        break;
    case 3:
        if (pageGetMetadata != nullptr)
            pageGetMetadata->setVisible(shown, nullptr);
        break;
    case 7:
        if (pageVSTPath != nullptr)
            pageVSTPath->setVisible(shown);
        break;
    case 9:
        if (pageInstallationComplete != nullptr)
            pageInstallationComplete->setVisible(shown, nullptr);
        break;
    case 10:
        if (pageInstallationFailed != nullptr)
            pageInstallationFailed->setVisible(shown, nullptr);
        break;
    case 12:
        if (pageUpdate == nullptr)
            break;
        // Each showing asks for the prompt state again, before the page becomes visible. Hiding
        // leaves the requested state alone, so the many hide calls from showPage do not disturb
        // it.
        if (shown)
            pageUpdate->requestedState.store(KQWIPageUpdate::statePrompt);
        pageUpdate->setVisible(shown);
        break;
    case 13:
        if (pagePreferences == nullptr)
            break;
        // Runs on hiding as well, so the preferences open at sub-page 0 whichever one was left
        // open.
        pagePreferences->showSubPage(0);
        pagePreferences->setVisible(shown);
        break;
    case 14:
        if (pageQueryUpdatedPackages != nullptr)
            pageQueryUpdatedPackages->setVisible(shown, nullptr);
        break;
    default: break;
    }
}

void WebInstallerUI::handOverTo(int id)
{
    // The pages receive a plain pointer to data that the editor owns. Page 3 is missing here
    // because createPage has already given it the pointer.
    switch (id) {
    case 0:
        if (pageEula != nullptr)
            pageEula->data = data;
        break;
    case 1:
        if (pageWelcome != nullptr)
            pageWelcome->data = data;
        break;
    case 2:
        if (pageLogin != nullptr)
            pageLogin->data = data;
        break;
    case 7:
        if (pageVSTPath == nullptr)
            break;
        // The pointer is set before setupPage so that the page has its data while it builds the
        // controls. Both steps repeat at each hand-over.
        pageVSTPath->data = data;
        pageVSTPath->setupPage();
        break;
    case 9:
        if (pageInstallationComplete != nullptr)
            pageInstallationComplete->data = data;
        break;
    case 10:
        if (pageInstallationFailed != nullptr)
            pageInstallationFailed->data = data;
        break;
    case 12:
        if (pageUpdate != nullptr)
            pageUpdate->data = data;
        break;
    case 13:
        if (pagePreferences != nullptr)
            pagePreferences->data = data;
        break;
    case 14:
        if (pageQueryUpdatedPackages != nullptr)
            pageQueryUpdatedPackages->data = data;
        break;
    default: break;
    }
}

void WebInstallerUI::setUpdateMandatory(bool mandatory)
{
    // The previous value is not needed. NotifyPageResult calls this before it shows page 12, so
    // the page appears with the right setting.
    if (pageUpdate != nullptr)
        pageUpdate->mandatory.exchange(mandatory);
}

void WebInstallerUI::replaceSelectionPage() {}

void WebInstallerUI::passExportTargets() {}

void WebInstallerUI::idleSelection() {}

void WebInstallerUI::idleLogin()
{
    if (pageLogin == nullptr)
        return;
    // The password field is asked only when the e-mail field says no, so a Return in each
    // counts once each.
    if (currentPage == 2 && pageLogin->emailField != nullptr && pageLogin->passwordField != nullptr
        && (pageLogin->emailField->getAndClearReturnPressed() || pageLogin->passwordField->getAndClearReturnPressed())) {
        // Return takes the same path as a result reported by the page itself: page 2 with result 8
        // is pair 208, which sets sendCredentials and shows page 3. On the main thread this
        // happens during the call, so currentPage may differ afterwards.
        KQWIPageBase::ResultCallback callback = pageLogin->getResultCallback();
        void* context = pageLogin->getCallbackContext();
        if (callback != nullptr && context != nullptr) {
            // The callback takes references, so the two values need variables of their own.
            int page = 2;
            int result = 8;
            callback(context, page, result);
        }
    }
    // This stands outside the page test, so a request is served while another page is up. Without
    // an e-mail field it stays pending for a later step.
    if (pageLogin->focusRequested.load() != 0 && pageLogin->emailField != nullptr) {
        pageLogin->emailField->requestFocus();
        // Cleared after the focus has moved, so a second request made during the call is covered
        // by this one.
        pageLogin->focusRequested.exchange(0);
    }
}

void WebInstallerUI::idleMetadata()
{
    if (pageGetMetadata != nullptr)
        pageGetMetadata->doIdleThings();
}

// A busy progress lock skips the update: the main thread never waits for the scan.
void WebInstallerUI::idleScan()
{
    KQWIPageQueryUpdatedPackages* page = pageQueryUpdatedPackages;
    if (page == nullptr || page->data == nullptr)
        return;
    float progress = 0.0f;
    // When the lock is busy the shown value does not creep either; it simply waits for the next
    // step.
    if (page->data->tryGetProgress(progress)) {
        // A shown 0.50 with a real 0.42 becomes 0.51. With no real progress the bar needs about 90
        // steps to reach 0.9, which at 161 ms a step is at least 14 seconds.
        page->shownProgress = creepScanProgress(page->shownProgress, progress);
        if (page->progressBar != nullptr) {
            page->progressBar->value = clampedBarValue(page->shownProgress);
            page->progressBar->setDirty(true);
        }
    }
    // The page is redrawn even when the progress could not be read.
    page->setDirty(true);
}

void WebInstallerUI::idleDownload() {}

void WebInstallerUI::idleInstallation() {}

void WebInstallerUI::idleUpdate()
{
    KQWIPageUpdate* page = pageUpdate;
    if (page == nullptr)
        return;
    page->idleStep();
    // The state is read after idleStep, so a change made there counts in this same pass. Outside
    // the running state the shown percentage stands still.
    if (page->shownState != KQWIPageUpdate::stateRunning)
        return;
    // With a real value of 0, a shown 50 becomes 52 and the bar gets 0.52. It stops at 90 until
    // real progress arrives, after 45 steps from 0.
    page->shownPercent = creepUpdatePercent(page->shownPercent, page->realPercent.load());
    if (page->progressBar != nullptr) {
        page->progressBar->value = clampedBarValue(static_cast<double>(page->shownPercent) / 100.0);
        page->progressBar->setDirty(true);
    }
    page->invalid();
}

void WebInstallerUI::cancelDownload() {}
