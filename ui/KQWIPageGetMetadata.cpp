#include "ui/KQWIPageGetMetadata.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIProgressCreep.h"
#include "ui/KQWIProgressPageLayout.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CRect;

KQWIPageGetMetadata::KQWIPageGetMetadata(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                                         KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{
    // The controls are built during construction, so an override of setupPage in a derived class
    // would not run here, and a later call would add a second set of controls.
    setupPage();
    nextResult.exchange(0);
    shownProgress = 0.0;
    messageShown.exchange(0);
    messageRequested.exchange(0);
}

void KQWIPageGetMetadata::setupPage()
{
    addProgressPageHead(this, "Get Orvanta Server Information", titleLabel, progressFrame, progressBar, statusLabel);

    line1Label = addMessageLine(this, 300, resources->fonts[0]);
    line2Label = addMessageLine(this, 320, resources->fonts[0]);
    line1Label->setVisible(false);
    line2Label->setVisible(false);

    okButton = new CKQWIKickButton(CRect(470, 370, 632, 409), this, tagOk, "Ok", this, VSTGUI::kCenterText,
                                   resources->fonts[14], true);
    okButton->setVisible(false);
    setVisible(false, nullptr);
}

// Changes views, so it is called from setVisible and doIdleThings and not from the worker.
void KQWIPageGetMetadata::applyMode(bool message)
{
    progressFrame->setVisible(!message);
    progressBar->setVisible(!message);
    statusLabel->setVisible(!message);
    line1Label->setVisible(message);
    line2Label->setVisible(message);
    okButton->setVisible(message);
}

void KQWIPageGetMetadata::setVisible(bool show, VSTGUI::CFrame*)
{
    messageRequested.exchange(0);
    messageShown.exchange(0);
    shownProgress = 0.0;
    applyMode(messageRequested.load() != 0);
    line1Label->setText(line1Text.c_str());
    line2Label->setText(line2Text.c_str());
    if (!show) {
        setVisible(false);
        return;
    }
    progressBar->value = 0.0f;
    workers.start(&KQWIPageGetMetadata::handleGetMetadataFunc, this);
    statusLabel->setText("Connecting to Orvanta Web Service");
    setVisible(true);
}

void KQWIPageGetMetadata::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr || control->getTag() != tagOk || control->getValue() <= 0.5f)
        return;
    reportResult(nextResult.load());
}

void KQWIPageGetMetadata::stopWorkers()
{
    if (data != nullptr)
        data->requestScanCancel();
}

void* KQWIPageGetMetadata::handleGetMetadataFunc(void* argument)
{
    auto* page = static_cast<KQWIPageGetMetadata*>(argument);
    WebInstallerData* data = page->data;
    const int code = data->getMetadata();
    switch (code) {
    case WebInstallerData::metadataComplete:
        data->offline = false;
        page->reportResult(resultCatalogueReady);
        return nullptr;
    case WebInstallerData::metadataUpdateOffered:
        data->offline = false;
        page->reportResult(resultUpdateOffered);
        return nullptr;
    case WebInstallerData::metadataUpdateRequired: page->reportResult(resultUpdateRequired); return nullptr;
    case WebInstallerData::metadataNetworkFailure:
        page->line1Text = "Information: Could not connect to server.";
        page->line2Text = "Only import and installation of packages possible.";
        page->nextResult.exchange(resultCatalogueReady);
        data->offline = true;
        data->installationType = 2;
        UserData::instance().installationType = 2;
        page->messageRequested.exchange(1);
        return nullptr;
    case WebInstallerData::metadataUnusable:
        page->line1Text = "Error: Could not parse data.";
        page->line2Text = "";
        break;
    case WebInstallerData::metadataServerError:
        page->line1Text = data->messageLine1;
        page->line2Text = data->messageLine2;
        break;
    case WebInstallerData::metadataUndecodable:
        page->line1Text = "Error: 'decodeHTMLSpecialChars' failed!.";
        page->line2Text = "";
        break;
    case WebInstallerData::metadataNoCredentials:
        page->line1Text = "Error: Please enter your e-mail address and password or create a new account.";
        page->line2Text = "";
        break;
    default:
        // A code getMetadata never gives counts as an unusable catalogue.
        page->line1Text = "Error: Could not parse data.";
        page->line2Text = "";
        break;
    }
    page->nextResult.exchange(resultBackToSignIn);
    page->messageRequested.exchange(1);
    return nullptr;
}

void KQWIPageGetMetadata::doIdleThings()
{
    if (data == nullptr)
        return;
    const uint8_t requested = messageRequested.load();
    if (requested != messageShown.load()) {
        applyMode(requested != 0);
        line1Label->setText(line1Text.c_str());
        line2Label->setText(line2Text.c_str());
        messageShown.exchange(requested);
        setDirty(true);
        return;
    }
    if (requested != 0)
        return;
    creepProgressBar(*data, shownProgress, *progressBar);
    setDirty(true);
}
