#include "ui/KQWIPageUpdate.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/KQUtilsDesktop.h"
#include "ui/KQWIProgressCreep.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/WebInstallerData.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "services/WIAutoUpdate.h"
#include "base/KQUtils.h"
#include "platform/foundation/Settings.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>

using VSTGUI::CRect;

namespace {

// Shown to the user as the error code in the result view. A failed download has no number of its
// own and appears as 0.
constexpr int failureNoLocation = 9;
constexpr int failureExchange = 14;

// A container of the bitmap's size at (left, top), the bitmap as its background; the
// container takes the only reference.
VSTGUI::CViewContainer* imageView(const char* name, double left, double top, double extra)
{
    VSTGUI::CBitmap* bitmap = loadBitmap(name, 2.0);
    auto* view = new VSTGUI::CViewContainer(
        CRect(left, top, left + bitmap->getWidth() + extra, top + bitmap->getHeight() + extra));
    view->setBackground(bitmap);
    bitmap->forget();
    return view;
}

} // namespace

KQWIPageUpdate::KQWIPageUpdate(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                               KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{
    setupPage();
}

// Cuts the web-site setting down to its host. With a scheme of five letters, find() returns 5 and
// the first 8 characters go; "host/en" then loses everything from index 4 and leaves "host". A
// setting without scheme or path passes through unchanged.
std::string KQWIPageUpdate::webHost()
{
    std::string host = applicationSetting("OV_WEBSITE");
    const size_t scheme = host.find("://");
    if (scheme != std::string::npos)
        host.erase(0, scheme + 3);
    const size_t path = host.find('/');
    if (path != std::string::npos)
        host.erase(path);
    return host;
}

std::string KQWIPageUpdate::downloadPageAddress()
{
    // The scheme is fixed here, whatever the setting begins with.
    return "https://" + webHost() + "/en/kitloom.html#downloads";
}

void KQWIPageUpdate::setupPage()
{
    const double width = getViewSize().getWidth();
    const VSTGUI::CColor& white = uiColorTable[8];
    const VSTGUI::CColor& clear = uiColorTable[10];
    auto label = [&](VSTGUI::CViewContainer* view, const CRect& rect, const char* text, int font) {
        VSTGUI::CTextLabel* made =
            createTextLabel(rect, text, white, clear, VSTGUI::kCenterText, resources->fonts[font], clear);
        view->addView(made);
        return made;
    };
    auto button = [&](VSTGUI::CViewContainer* view, const CRect& rect, int tag, const char* title) {
        return new CKQWIKickButton(rect, this, tag, title, view, VSTGUI::kCenterText, resources->fonts[14], true);
    };
    auto fullPageView = [&] {
        auto* view = new VSTGUI::CViewContainer(CRect(0, 0, width, getViewSize().getHeight()));
        view->setBackgroundColor(clear);
        addView(view);
        return view;
    };

    setBackgroundColor(uiColorTable[4]);
    auto* logo = new VSTGUI::CViewContainer(resources->logoRect);
    logo->setBackground(resources->logoBitmap);
    addView(logo);

    promptView = fullPageView();
    promptTitle = label(promptView, CRect(0, 212, width, 312), "Update available", 15);
    questionLabel = label(promptView, CRect(0, 300, width, 320), "", 2);
    versionLabel = label(promptView, CRect(0, 330, width, 350), "", 2);
    updateButton = button(promptView, CRect(420, 450, 544, 486), tagUpdate, "Update");
    exitButton = button(promptView, CRect(552, 450, 676, 486), tagExit, "Not now");

    runningView = fullPageView();
    runningTitle = label(runningView, CRect(0, 212, width, 312), "Kitloom Update Procedure", 15);
    barFrame = imageView("ProgressBarFrame.png", 353, 156, 1);
    runningView->addView(barFrame);
    const CRect frameRect = barFrame->getViewSize();
    const CRect barRect(frameRect.left + 2, frameRect.top + 3, frameRect.right - 2, frameRect.bottom - 3);
    progressBar = new CKQWIProgressBar(barRect);
    runningView->addView(progressBar);
    barLabel = createTextLabel(barRect, "Download and install new files", uiColorTable[1], clear, VSTGUI::kCenterText,
                               resources->fonts[6], clear);
    runningView->addView(barLabel);

    resultView = fullPageView();
    failureIcon = imageView("IconFailure.png", 435, 131, 0);
    successIcon = imageView("IconSuccess.png", 435, 131, 0);
    resultView->addView(failureIcon);
    resultView->addView(successIcon);
    resultTitle = label(resultView, CRect(0, 352, width, 452), "", 15);
    resultDetail = label(resultView, CRect(0, 446, width, 466), "", 2);
    const std::string host = webHost();
    linkButton = new CKQWILinkButton(CRect(0, 476, width, 496), this, tagLink, host.c_str(), resultView,
                                     VSTGUI::kCenterText, resources->fonts[3], true);
    kq_strncpy(linkButton->url, downloadPageAddress().c_str(), 1024, '\0');
    setTitleColors(linkButton, 10, 10, 6, 13, 10);
    linkButtons.push_back(linkButton);
    retryButton = button(resultView, CRect(420, 530, 544, 566), tagUpdate, "Retry");
    resultExitButton = button(resultView, CRect(552, 530, 676, 566), tagExit, "Not now");
    restartButton = button(resultView, CRect(483, 530, 607, 566), tagRestart, "Restart");

    runningView->setVisible(false);
    resultView->setVisible(false);
    setVisible(false);
}

void KQWIPageUpdate::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control->getValue() <= 0.5f)
        return;
    switch (control->getTag()) {
    case tagUpdate:
        // One worker at a time: a second press before the running view replaced the buttons
        // would start a second exchange.
        if (requestedState.exchange(stateRunning) == stateRunning)
            return;
        workers.start(&KQWIPageUpdate::handleUpdateFunc, this);
        return;
    case tagExit:
        shownState = 0;
        reportResult(mandatory ? resultExit : resultNotNow);
        return;
    case tagRestart: WIAutoUpdate::PerformRestart(exePath); return;
    case tagLink:
        if (std::find(linkButtons.begin(), linkButtons.end(), control) != linkButtons.end())
            kq_openurl(static_cast<CKQWILinkButton*>(control)->url);
        return;
    default: return;
    }
}

bool KQWIPageUpdate::exchangeApplication(const std::string& packagePath, const std::string& appName,
                                         const std::string& oldAppName, const std::string& appDir)
{
    if (data == nullptr || data->helperConnection == nullptr)
        return false;
    return data->helperConnection->exchangeAppSync(packagePath, appName, oldAppName, appDir);
}

void* KQWIPageUpdate::handleUpdateFunc(void* page)
{
    static_cast<KQWIPageUpdate*>(page)->runUpdate();
    return nullptr;
}

void KQWIPageUpdate::runUpdate()
{
    // Starts from failure, so the early return below needs to set only the code.
    updateResult = resultFailed;
    realPercent = 0;
    if (data == nullptr || data->downloadLocations.empty()) {
        failureCode = failureNoLocation;
        requestedState = stateResult;
        realPercent = 100;
        return;
    }
    // The last entry in the list is the one used, and the check above guarantees that there is
    // one.
    const DownloadLocation& location = data->downloadLocations.back();
    const std::string host = location.host;
    const std::string folder = location.folder;

    std::string appName;
    std::string oldAppName;
    std::string appDir;
    std::string executable;
    const bool bundleFound = WIAutoUpdate::GetBinaryPathAndName(appName, oldAppName, appDir, executable);

    std::string packagePath;
    uint64_t result = resultFailed;
    bool exchangeFailed = false;
    if (WIAutoUpdate::DownloadBinary(host, folder, updatePackageName, packagePath)) {
        // Without the running bundle's names there is nothing the helper could exchange.
        const bool exchanged = bundleFound && exchangeApplication(packagePath, appName, oldAppName, appDir);
        // Needed by the Restart button, which showResult() offers after a success.
        exePath = executable;
        result = exchanged ? resultSucceeded : resultFailed;
        // Set only after a download that worked. If the package arrives but the bundle was not
        // found, the exchange is not attempted and the code is 14; if the download fails, this
        // stays false and the code is 0.
        exchangeFailed = !exchanged;
    }
    updateResult = result;
    failureCode = exchangeFailed ? failureExchange : 0;
    // Comes after the result and the code, because idleStep() reads both as soon as it sees this
    // state.
    requestedState = stateResult;
    realPercent = 100;
}

void KQWIPageUpdate::showPrompt()
{
    updateButton->titleLabel->setText("Update");
    const char* exitTitle = mandatory ? "Exit" : "Not now";
    exitButton->titleLabel->setText(exitTitle);
    questionLabel->setText(mandatory
                               ? "This Kitloom is outdated and cannot be used anymore. Would you like to update now?"
                               : "An improved version of the Kitloom is available. Would you like to update now?");
    // Without a known version the label keeps its present text.
    if (data == nullptr || data->latestVersion.empty())
        return;
    std::string version = "(" + std::string("Kitloom") + " V" + data->latestVersion;
    // The build is added only when at least two download locations are listed. Version 1.5.0 and
    // build 200 then give "(Kitloom V1.5.0, build number 200)"; with one location the text is
    // "(Kitloom V1.5.0)".
    if (!data->latestBuild.empty() && data->downloadLocations.size() >= 2)
        version += ", build number " + data->latestBuild;
    versionLabel->setText(version + ")");
}

void KQWIPageUpdate::showResult()
{
    if (updateResult == resultSucceeded) {
        resultTitle->setText("Update finished");
        resultDetail->setText("The Kitloom has been updated successfully. Please restart the Kitloom now.");
        restartButton->setVisible(true);
        successIcon->setVisible(true);
        retryButton->setVisible(false);
        resultExitButton->setVisible(false);
        failureIcon->setVisible(false);
        linkButton->setVisible(false);
        return;
    }
    // Any other value leaves the result view as it is.
    if (updateResult != resultFailed)
        return;
    resultTitle->setText("Update failed");
    resultDetail->setText("The Kitloom update failed (" + std::string("error code ") + std::to_string(failureCode)
                          + "). Please retry or download and install the Kitloom manually from:");
    linkButton->setVisible(true);
    retryButton->setVisible(true);
    resultExitButton->setVisible(true);
    failureIcon->setVisible(true);
    restartButton->setVisible(false);
    successIcon->setVisible(false);
    // Takes over the wording showPrompt() chose, so a mandatory update says "Exit" here too.
    resultExitButton->titleLabel->setText(exitButton->titleLabel->getText());
}

void KQWIPageUpdate::requestPrompt()
{
    requestedState.store(statePrompt);
}

void KQWIPageUpdate::setMandatory(bool isMandatory)
{
    mandatory.exchange(isMandatory);
}

void KQWIPageUpdate::doIdleThings()
{
    showRequestedView();
    if (shownState != stateRunning)
        return;
    shownPercent = creepUpdatePercent(shownPercent, realPercent.load());
    progressBar->value = progressBarValue(static_cast<double>(shownPercent) / 100.0);
    progressBar->setDirty(true);
    invalid();
}

void KQWIPageUpdate::showRequestedView()
{
    const int requested = requestedState;
    if (requested == shownState)
        return;
    promptView->setVisible(requested == statePrompt);
    runningView->setVisible(requested == stateRunning);
    resultView->setVisible(requested == stateResult);
    if (requested == statePrompt)
        showPrompt();
    if (requested == stateResult)
        showResult();
    invalid();
    shownState = requested;
    realPercent.exchange(0);
    shownPercent = 0;
}
