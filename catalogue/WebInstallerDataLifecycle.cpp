/*
 * Ends the model's life, keeps the installation type at log-out and carries the two values shared
 * between threads. Progress goes through a mutex, where the writer waits and the reader gives up
 * at once; the cancel word is atomic and needs no lock.
 */
#include "catalogue/WebInstallerData.h"

#include "services/KQWIInstallationHelperConnection.h"

WebInstallerData::~WebInstallerData()
{
    delete helperConnection;
    helperConnection = nullptr;
}

void WebInstallerData::onLogOut()
{
    if (!metadataQueryRunning)
        savedInstallationType = installationType;
}

void WebInstallerData::setProgress(float value)
{
    progressMutex.lock();
    progress = value;
    progressMutex.unlock();
}

bool WebInstallerData::tryGetProgress(float& value)
{
    if (!progressMutex.tryLock())
        return false;
    value = progress;
    progressMutex.unlock();
    return true;
}

void WebInstallerData::requestScanCancel()
{
    cancelQuery.exchange(true);
}

void WebInstallerData::clearScanCancel()
{
    cancelQuery.exchange(false);
}

bool WebInstallerData::scanCancelRequested() const
{
    return cancelQuery.load();
}
