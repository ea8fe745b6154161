#include "ui/KQWIPageInstallationFailed.h"

#include "ui/CKQWIKickButton.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIResultPageLayout.h"
#include "ui/KQWIUIHelpers.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CRect;

KQWIPageInstallationFailed::KQWIPageInstallationFailed(VSTGUI::IControlListener* editorListener, const CRect& rect,
                                                       int pageId, KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{}

void KQWIPageInstallationFailed::setupPage()
{
    titleLabel = addResultPageHead(this, "IconFailure.png", "Installation failed");
    new CKQWIKickButton(CRect(354, 450, 478, 486), this, tagBuildAnother, "Build Another", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    new CKQWIKickButton(CRect(486, 450, 610, 486), this, tagExit, "Exit", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    new CKQWIKickButton(CRect(618, 450, 742, 486), this, tagRetry, "Retry", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    line1Label = addMessageLine(this, 540, resources->fonts[0]);
    line2Label = addMessageLine(this, 560, resources->fonts[0]);
    setVisible(false);
}

void KQWIPageInstallationFailed::setVisible(bool show, VSTGUI::CFrame*)
{
    if (!show) {
        setVisible(false);
        return;
    }
    // True only when data is set, so the platform test below can read data without a null check of
    // its own.
    const bool exported = data != nullptr && data->installationType == 1;
    titleLabel->setText(exported ? "Export failed" : "Installation failed");
    // An export to platform 4 falls through to the helper connection's texts, as an installation
    // does; an export to another platform uses the last-error texts.
    if (exported && data->destinationPlatform != 4) {
        line1Label->setText(KQWIDataHelper::lastErrorStr1.c_str());
        line2Label->setText(KQWIDataHelper::lastErrorStr2.c_str());
    } else if (data != nullptr && data->helperConnection != nullptr) {
        line1Label->setText(data->helperConnection->errorMessage.c_str());
        line2Label->setText(data->helperConnection->errorDetail.c_str());
    } else {
        // With no source to read from, the labels are emptied so that the reason of an earlier
        // failure does not stay on the page.
        line1Label->setText("");
        line2Label->setText("");
    }
    setVisible(true);
}

void KQWIPageInstallationFailed::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control->getValue() <= 0.5f)
        return;
    switch (control->getTag()) {
    case tagBuildAnother: reportResult(resultBuildAnother); return;
    case tagExit: reportResult(resultExit); return;
    case tagRetry: reportResult(resultRetry); return;
    default: return;
    }
}
