#include "pages/KQWIPageInstallation.h"

#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIProgressPageLayout.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQMutex.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>
#include <cstdint>

using VSTGUI::CRect;

InstallationStatus::InstallationStatus(const InstallationStatus& other)
    : progress(other.progress)
    , message(other.message)
    , state(other.state)
{}

InstallationStatus& InstallationStatus::operator=(const InstallationStatus& other)
{
    progress = other.progress;
    message = other.message;
    state = other.state;
    return *this;
}

InstallationStatus::~InstallationStatus()
{
    if (lock == nullptr)
        return;
    lock->lock();
    lock->unlock();
    delete lock;
}

KQWIPageInstallation::KQWIPageInstallation(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                                           KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{
    status.lock = new KQMutex();
    setupPage();
}

void KQWIPageInstallation::setupPage()
{
    addProgressPageHead(this, "INSTALLATION PROGRESS", titleLabel, barFrame, bar, barLabel);

    connectionLabel = createTextLabel(CRect(5, 5, 400, 20), "", uiColorTable[1], uiColorTable[10], VSTGUI::kLeftText,
                                      resources->fonts[18], uiColorTable[10]);
    connectionLabel->setVisible(false);
    addView(connectionLabel);

    const double fw = barFrame->getViewSize().getWidth();
    addView(createTextLabel(CRect(358, 216, 358 + fw, 236), "The installation process may take some time.",
                            uiColorTable[6], uiColorTable[10], VSTGUI::kCenterText, resources->fonts[20],
                            uiColorTable[10]));
    setVisible(false);
}

void KQWIPageInstallation::setExportTargets(const std::string& folder, const std::string& path)
{
    destinationFolder = folder;
    exportPath = path;
}

void KQWIPageInstallation::setBarVisible(bool visible)
{
    barFrame->setVisible(visible);
    bar->setVisible(visible);
    barLabel->setVisible(visible);
}

void KQWIPageInstallation::setVisible(bool show, VSTGUI::CFrame*)
{
    if (!show) {
        setVisible(false);
        return;
    }
    KQWorkerGroup::Routine routine = &KQWIPageInstallation::handleInstallationFunc;
    const int type = data != nullptr ? data->installationType : 0;
    if (type == 1 && data->destinationPlatform == 4) {
        titleLabel->setText("Export Progress");
        destinationFolder += "/AAX Plug-Ins";
        setBarVisible(true);
    } else if (type == 1) {
        titleLabel->setText("Export Progress");
        if (exportPath.find(".ovbundle") == std::string::npos)
            exportPath += ".ovbundle";
        routine = &KQWIPageInstallation::handleExportFunc;
    } else {
        titleLabel->setText("Installation Progress");
    }
    // A run starts from an empty bar: the previous run's last message and percentage, and its
    // record, would otherwise show until this run's worker posts.
    bar->value = 0.0f;
    bar->setDirty(true);
    barLabel->setText("");
    status.lock->lock();
    status = InstallationStatus();
    status.lock->unlock();
    stopRequested.store(false);
    if (data != nullptr)
        workers.start(routine, this);
    setVisible(true);
}

void KQWIPageInstallation::stopWorkers()
{
    stopRequested.store(true);
}

void KQWIPageInstallation::updateStatus(const InstallationStatus& record)
{
    status.lock->lock();
    status = record;
    status.lock->unlock();
}

InstallationStatus KQWIPageInstallation::getStatus()
{
    InstallationStatus copy;
    if (!status.lock->tryLock())
        return copy;
    copy = status;
    status.lock->unlock();
    return copy;
}

void KQWIPageInstallation::doIdleThings()
{
    const InstallationStatus shown = getStatus();
    const bool working =
        shown.state == InstallationStatus::stateInstalling || shown.state == InstallationStatus::stateExporting;
    if (shown.state != InstallationStatus::stateNothing)
        setBarVisible(working);
    if (working) {
        bar->value = std::clamp(shown.progress, 0.0f, 1.0f);
        barLabel->setText(shown.message + " (" + bar->getPercentageString() + ")");
        bar->setDirty(true);
    }
    KQWIInstallationHelperConnection* connection = data != nullptr ? data->helperConnection : nullptr;
    if (connection == nullptr)
        connectionLabel->setText("");
    else if (connection->helperReady.load())
        connectionLabel->setText("Connection established to OV Installation Helper V" + connection->getHelperVersion()
                                 + ".");
    else
        connectionLabel->setText("Not connected to OV Installation Helper!");
}
