#include "ui/KQWIPageQueryUpdatedPackages.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CRect;

KQWIPageQueryUpdatedPackages::KQWIPageQueryUpdatedPackages(VSTGUI::IControlListener* editorListener,
                                                           const CRect& rect, int pageId, KQWIResources* resources,
                                                           void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{
    setupPage();
}

void KQWIPageQueryUpdatedPackages::setupPage()
{
    setBackgroundColor(uiColorTable[4]);
    auto* logo = new VSTGUI::CViewContainer(resources->logoRect);
    logo->setBackground(resources->logoBitmap);
    addView(logo);

    titleLabel = createTextLabel(headerRect, "Check for Updates", uiColorTable[8], uiColorTable[10],
                                 VSTGUI::kCenterText, resources->fonts[15], uiColorTable[10]);
    addView(titleLabel);

    VSTGUI::CBitmap* frameImage = loadBitmap("ProgressBarFrame.png", 2.0);
    const CRect frameRect(353, 156, 353 + frameImage->getWidth(), 157 + frameImage->getHeight());
    progressFrame = new VSTGUI::CViewContainer(frameRect);
    progressFrame->setBackground(frameImage);
    frameImage->forget();
    addView(progressFrame);

    const CRect barRect(frameRect.left + 2, frameRect.top + 3, frameRect.right - 2, frameRect.bottom - 2);
    progressBar = new CKQWIProgressBar(barRect);
    addView(progressBar);

    statusLabel = createTextLabel(barRect, "", uiColorTable[1], uiColorTable[10], VSTGUI::kCenterText,
                                  resources->fonts[6], uiColorTable[10]);
    addView(statusLabel);

    cancelButton = new CKQWIKickButton(CRect(652, barRect.bottom + 32, 756, barRect.bottom + 68), this, tagCancel,
                                       "Cancel scan", this, VSTGUI::kCenterText, resources->fonts[14], true);
    cancelButton->setVisible(false);

    setVisible(false, nullptr);
}

void KQWIPageQueryUpdatedPackages::setVisible(bool show, VSTGUI::CFrame*)
{
    shownProgress = 0.0;
    progressFrame->setVisible(show);
    progressBar->setVisible(show);
    statusLabel->setVisible(show);
    if (show) {
        progressBar->value = 0.0f;
        workers.start(&KQWIPageQueryUpdatedPackages::handleQueryFunc, this);
        statusLabel->setText("In Progress");
    }
    KQWIPageBase::setVisible(show);
    cancelButton->titleLabel->setText("Cancel scan");
    cancelButton->setVisible(show);
}

void KQWIPageQueryUpdatedPackages::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control != cancelButton)
        return;
    stopWorkers();
}

void KQWIPageQueryUpdatedPackages::stopWorkers()
{
    if (data != nullptr)
        data->requestScanCancel();
}

void* KQWIPageQueryUpdatedPackages::handleQueryFunc(void* argument)
{
    auto* page = static_cast<KQWIPageQueryUpdatedPackages*>(argument);
    if (page->data != nullptr) {
        page->data->setProgress(0.0f);
        page->data->queryUpdatedPackages();
    }
    page->reportResult(resultScanEnded);
    return nullptr;
}
