#include "pages/KQWIPageDownload.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIMessageBox.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/WebInstallerData.h"
#include "services/KQDownload.h"
#include "base/KQMutex.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using VSTGUI::CRect;

namespace {

std::string oneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A progress value for a bar: within 0..1, nothing for a value that is no number.
float barValue(float progress)
{
    if (!(progress > 0.0f))
        return 0.0f;
    return progress < 1.0f ? progress : 1.0f;
}

// Seconds as the time texts take them: whole, within the unsigned 32-bit range, 0 for a
// negative or endless time.
uint32_t wholeSeconds(double seconds)
{
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return 0;
    return seconds < 4294967295.0 ? static_cast<uint32_t>(seconds) : 4294967295u;
}

VSTGUI::CViewContainer* makeContainer(const CRect& rect)
{
    auto* view = new VSTGUI::CViewContainer(rect);
    view->setBackgroundColor(uiColorTable[10]);
    return view;
}

// A label on a transparent back, by font and colour index.
VSTGUI::CTextLabel* addLabel(const KQWIResources* resources, VSTGUI::CViewContainer* view, const CRect& rect,
                             const char* text, int font, int colour, VSTGUI::CHoriTxtAlign align)
{
    const VSTGUI::CColor& clear = uiColorTable[10];
    VSTGUI::CTextLabel* label =
        createTextLabel(rect, text, uiColorTable[colour], clear, align, resources->fonts[font], clear);
    view->addView(label);
    return label;
}

} // namespace

KQWIPageDownload::KQWIPageDownload(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                                   KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
    , status(new KQMutex)
{
    setupPage();
}

void KQWIPageDownload::setupPage()
{
    setBackgroundColor(uiColorTable[4]);
    auto* logo = new VSTGUI::CViewContainer(resources->logoRect);
    logo->setBackground(resources->logoBitmap);
    addView(logo);

    const CRect pageRect(0, 0, getViewSize().getWidth(), getViewSize().getHeight());
    progressView = makeContainer(pageRect);
    detailsView = makeContainer(pageRect);
    completeView = makeContainer(pageRect);
    buildHeadlines();
    buildTimeLabels();
    buildProgressBars();
    buildButtons();

    progressView->setVisible(true);
    detailsView->setVisible(false);
    completeView->setVisible(false);
    addView(progressView);
    addView(detailsView);
    addView(completeView);
    CViewContainer::setVisible(false);
}

void KQWIPageDownload::buildHeadlines()
{
    const double width = getViewSize().getWidth();
    addLabel(resources, progressView, headerRect, "Download Progress", 15, 8, VSTGUI::kCenterText);
    titleLabel = addLabel(resources, completeView, headerRect, "Download complete", 15, 8, VSTGUI::kCenterText);
    line1Label = addLabel(resources, completeView, CRect(0, 96, width, 116),
                          "Your custom product bundle has been successfully downloaded.", 2, 8, VSTGUI::kCenterText);
    line2Label =
        addLabel(resources, completeView, CRect(0, 116, width, 136),
                 "Click 'Install' to install all selected products on this computer.", 2, 8, VSTGUI::kCenterText);
}

// Captions and values, one row of 23 points each: four while the worker runs, the first two
// of them in the complete view.
void KQWIPageDownload::buildTimeLabels()
{
    const double width = getViewSize().getWidth();
    const char* captions[] = {"Downloaded:", "Elapsed Time:", "Remaining Time:", "Download Speed:"};
    VSTGUI::CTextLabel** values[] = {&downloadedValue, &elapsedValue, &remainingValue, &speedValue};
    for (int k = 0; k < 4; ++k) {
        addLabel(resources, detailsView, CRect(352, 312 + 23 * k, width - 48, 332 + 23 * k), captions[k], 20, 6,
                 VSTGUI::kLeftText);
        *values[k] = addLabel(resources, detailsView, CRect(492, 312 + 23 * k, width - 8, 332 + 23 * k), "", 20, 6,
                              VSTGUI::kLeftText);
    }
    VSTGUI::CTextLabel** completeValues[] = {&completeSizeValue, &completeElapsedValue};
    for (int k = 0; k < 2; ++k) {
        addLabel(resources, completeView, CRect(382, 238 + 23 * k, width - 18, 258 + 23 * k), captions[k], 20, 6,
                 VSTGUI::kLeftText);
        *completeValues[k] = addLabel(resources, completeView, CRect(496, 238 + 23 * k, width + 96, 258 + 23 * k), "",
                                      20, 6, VSTGUI::kLeftText);
    }
}

// The total's bar with its frame and label; the file's, 83 points lower, hidden until the
// worker knows its list.
void KQWIPageDownload::buildProgressBars()
{
    VSTGUI::CBitmap* frameBitmap = loadBitmap("ProgressBarFrame.png", 2.0);
    const double frameWidth = frameBitmap->getWidth();
    const double frameHeight = frameBitmap->getHeight();
    const CRect totalFrameRect(353, 155, 353 + frameWidth, 155 + frameHeight);
    const CRect totalBarRect(355, 158, 351 + frameWidth, 153 + frameHeight);
    CRect fileFrameRect = totalFrameRect;
    fileFrameRect.offset(0, 83);
    CRect fileBarRect = totalBarRect;
    fileBarRect.offset(0, 82);

    totalFrame = new VSTGUI::CViewContainer(totalFrameRect);
    totalFrame->setBackground(frameBitmap);
    progressView->addView(totalFrame);
    totalBar = new CKQWIProgressBar(totalBarRect);
    progressView->addView(totalBar);
    totalLabel = addLabel(resources, progressView, totalBarRect, "", 6, 1, VSTGUI::kCenterText);

    fileFrame = new VSTGUI::CViewContainer(fileFrameRect);
    fileFrame->setBackground(frameBitmap);
    fileFrame->setVisible(false);
    detailsView->addView(fileFrame);
    frameBitmap->forget();
    packageBar = new CKQWIProgressBar(fileBarRect);
    packageBar->setVisible(false);
    detailsView->addView(packageBar);
    fileLabel = addLabel(resources, detailsView, fileBarRect, "", 6, 1, VSTGUI::kCenterText);
    fileLabel->setVisible(false);
}

void KQWIPageDownload::buildButtons()
{
    const struct
    {
        CKQWIKickButton*& button;
        VSTGUI::CViewContainer* view;
        CRect rect;
        int tag;
        const char* title;
        bool visible;
    } buttons[] = {
        {pauseButton, detailsView, CRect(652, 318, 756, 354), tagPause, "Pause", false},
        {cancelButton, detailsView, CRect(652, 361, 756, 397), tagCancel, "Cancel", false},
        {installButton, completeView, CRect(652, 238, 756, 274), tagInstall, "Install", false},
        {backButton, completeView, CRect(652, 281, 756, 317), tagBack, "Go back", true},
    };
    for (const auto& entry : buttons)
        entry.button = new CKQWIKickButton(entry.rect, this, entry.tag, entry.title, entry.view, VSTGUI::kCenterText,
                                           resources->fonts[14], entry.visible);
}

void KQWIPageDownload::setVisible(bool show, VSTGUI::CFrame*)
{
    if (!show) {
        CViewContainer::setVisible(false);
        return;
    }
    lastState = DownloadStatus::stateFinished;
    detailsView->setVisible(false);
    progressView->setVisible(true);
    completeView->setVisible(false);
    totalBar->value = 0.0f;
    packageBar->value = 0.0f;
    paused.exchange(false);
    cancelled.exchange(false);
    cancelPending = false;
    pauseButton->titleLabel->setText("Pause");
    cancelButton->setVisible(false);
    // The last run's finished record would show its complete view again before this run's
    // first post.
    updateStatus(DownloadStatus());
    workers.start(&KQWIPageDownload::handleDownloadsFunc, this);
    setDirty(true);
    invalid();
    CViewContainer::setVisible(true);
}

void KQWIPageDownload::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control->getValue() <= 0.5f)
        return;
    switch (control->getTag()) {
    case tagPause: {
        const bool nowPaused = !paused.load();
        paused.exchange(nowPaused);
        cancelButton->setVisible(nowPaused);
        pauseButton->titleLabel->setText(nowPaused ? "Resume" : "Pause");
        invalid();
        return;
    }
    case tagCancel:
        stopWorkers();
        cancelButton->setVisible(false);
        // The selection page empties the download lists when it is shown: the result waits
        // until the worker, which ends at its next check, no longer touches them.
        if (workers.running() == 0) {
            reportResult(resultCancelled);
            return;
        }
        cancelPending = true;
        return;
    case tagInstall: reportResult(resultInstallOrSave); return;
    case tagBack:
        if (somethingDownloaded.load()
            && KQWIMessageBox(parentHandle, "Warning", "When you go back the last downloaded data will be lost.", 1)
                   != 1)
            return;
        reportResult(resultGoBack);
        return;
    default: return;
    }
}

void KQWIPageDownload::stopWorkers()
{
    cancelled.exchange(true);
    cancelCurrentDownload();
}

void KQWIPageDownload::cancelCurrentDownload()
{
    std::lock_guard<std::mutex> lock(transferMutex);
    if (currentDownload != nullptr)
        currentDownload->cancelDownload();
}

void KQWIPageDownload::updateStatus(const DownloadStatus& record)
{
    status.lock->lock();
    status = record;
    status.lock->unlock();
}

DownloadStatus KQWIPageDownload::getStatus()
{
    DownloadStatus copy;
    if (!status.lock->tryLock())
        return copy;
    copy = status;
    status.lock->unlock();
    return copy;
}

void KQWIPageDownload::finalizeDownloadPage(bool allOk, uint64_t failed, int succeeded)
{
    const int type = data != nullptr ? data->installationType : 0;
    Completion done;
    if (allOk) {
        if (type == 1) {
            done.line1 = "Your custom product bundle has been successfully downloaded and is now ready for export.";
            done.line2 = "Click 'Save As' and navigate to the drive you will use to transfer your bundle to a "
                         "different system.";
            done.buttonTitle = "Save As";
        } else if (type == 0) {
            done.line1 = "Your custom product bundle has been successfully downloaded.";
            done.line2 = "Click 'Install' to install all selected products on this computer.";
            done.buttonTitle = "Install";
        }
        done.title = "Download complete";
    } else {
        done.line1 = std::to_string(failed) + " packages couldn't get downloaded.";
        if (type == 1) {
            done.line2 = "Click 'Save As' and navigate to the drive you will use to transfer the "
                         + std::to_string(succeeded) + " successfully downloaded package(s) on this computer.";
            done.buttonTitle = "Save As";
        } else if (type == 0) {
            done.line2 = "Click 'Install' to install the " + std::to_string(succeeded)
                         + " successfully downloaded package(s) on this computer.";
            done.buttonTitle = "Install";
        }
        done.title = "Something went wrong";
        if (succeeded == 0) {
            done.line2 = errorText.empty() ? std::string("Please check your internet connection.") : errorText;
            done.installShown = false;
        }
    }
    // The finished state goes into the record under the lock: a copy taken with tryLock could
    // come back all zero and put a size and time of 0 on the complete view.
    status.lock->lock();
    completion = done;
    status.state = DownloadStatus::stateFinished;
    status.updated = true;
    status.lock->unlock();
}

void KQWIPageDownload::applyCompletion()
{
    installButton->setVisible(completion.installShown);
    if (completion.line1)
        line1Label->setText(*completion.line1);
    if (completion.line2)
        line2Label->setText(*completion.line2);
    if (completion.buttonTitle)
        installButton->titleLabel->setText(*completion.buttonTitle);
    titleLabel->setText(completion.title);
}

void KQWIPageDownload::showStatus(const DownloadStatus& shown)
{
    totalBar->value = barValue(shown.totalProgress);
    totalLabel->setText("Total: " + totalBar->getPercentageString());
    packageBar->value = barValue(shown.packageProgress);
    fileLabel->setText(shown.name + ": " + packageBar->getPercentageString());
    downloadedValue->setText(oneDecimal(shown.downloadedMB) + " MB / " + oneDecimal(shown.totalMB) + " MB");
    elapsedValue->setText(
        KQWIDataHelper::seconds2TimeString(shown.elapsedSeconds > 0 ? static_cast<uint32_t>(shown.elapsedSeconds) : 1));
    const uint32_t remaining =
        shown.speedMBs != 0.0 ? wholeSeconds((shown.totalMB - shown.downloadedMB) / shown.speedMBs) : 0;
    remainingValue->setText(KQWIDataHelper::seconds2TimeString(remaining));
    speedValue->setText(shown.speedMBs < 1.0 ? oneDecimal(shown.speedMBs * 1024.0) + " KB / s"
                                             : oneDecimal(shown.speedMBs) + " MB / s");
    totalBar->setDirty(true);
    packageBar->setDirty(true);
    setDirty(true);
}

void KQWIPageDownload::doIdleThings()
{
    if (cancelPending) {
        if (workers.running() != 0)
            return;
        cancelPending = false;
        reportResult(resultCancelled);
        return;
    }
    if (fileViewsRequested.exchange(false)) {
        fileFrame->setVisible(true);
        packageBar->setVisible(true);
        fileLabel->setVisible(true);
        pauseButton->setVisible(true);
    }
    const DownloadStatus shown = getStatus();
    if ((shown.state != DownloadStatus::stateNone && shown.state != lastState) || shown.updated) {
        if (shown.state == DownloadStatus::stateFinished) {
            applyCompletion();
            completeSizeValue->setText(oneDecimal(shown.totalMB) + " MB");
            completeElapsedValue->setText(
                KQWIDataHelper::seconds2TimeString(static_cast<uint32_t>(std::max(shown.elapsedSeconds, 0))));
            progressView->setVisible(false);
            detailsView->setVisible(false);
            completeView->setVisible(true);
            invalid();
        } else if (shown.state == DownloadStatus::stateRunning) {
            progressView->setVisible(true);
            detailsView->setVisible(true);
            completeView->setVisible(false);
        }
    }
    if (shown.state == DownloadStatus::stateRunning || shown.updated)
        showStatus(shown);
    lastState = shown.state;
}
