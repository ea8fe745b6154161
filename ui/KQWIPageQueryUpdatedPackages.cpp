#include "ui/KQWIPageQueryUpdatedPackages.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIProgressCreep.h"
#include "ui/KQWIProgressPageLayout.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CRect;

KQWIPageQueryUpdatedPackages::KQWIPageQueryUpdatedPackages(VSTGUI::IControlListener* editorListener, const CRect& rect,
                                                           int pageId, KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{
    setupPage();
}

void KQWIPageQueryUpdatedPackages::setupPage()
{
    addProgressPageHead(this, "Check for Updates", titleLabel, progressFrame, progressBar, statusLabel);

    const double barBottom = progressBar->getViewSize().bottom;
    cancelButton = new CKQWIKickButton(CRect(652, barBottom + 32, 756, barBottom + 68), this, tagCancel, "Cancel scan",
                                       this, VSTGUI::kCenterText, resources->fonts[14], true);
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

void KQWIPageQueryUpdatedPackages::doIdleThings()
{
    if (data == nullptr)
        return;
    creepProgressBar(*data, shownProgress, *progressBar);
    setDirty(true);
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
