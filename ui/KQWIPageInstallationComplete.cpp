#include "ui/KQWIPageInstallationComplete.h"

#include "ui/CKQWIKickButton.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIResultPageLayout.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CRect;

KQWIPageInstallationComplete::KQWIPageInstallationComplete(VSTGUI::IControlListener* editorListener, const CRect& rect,
                                                           int pageId, KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{}

void KQWIPageInstallationComplete::setupPage()
{
    titleLabel = addResultPageHead(this, "IconSuccess.png", "Installation complete");
    new CKQWIKickButton(CRect(420, 450, 544, 486), this, tagBuildAnother, "Build Another", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    new CKQWIKickButton(CRect(552, 450, 676, 486), this, tagExit, "Exit", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    setVisible(false);
}

void KQWIPageInstallationComplete::setVisible(bool show, VSTGUI::CFrame*)
{
    if (show) {
        // Without data, or with a type other than 1, the installation headline is used.
        const bool exported = data != nullptr && data->installationType == 1;
        titleLabel->setText(exported ? "Export complete" : "Installation complete");
    }
    setVisible(show);
}

void KQWIPageInstallationComplete::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control->getValue() <= 0.5f)
        return;
    switch (control->getTag()) {
    case tagBuildAnother: reportResult(resultBuildAnother); return;
    case tagExit: reportResult(resultExit); return;
    default: return;
    }
}
