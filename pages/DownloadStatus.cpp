#include "pages/DownloadStatus.h"

#include "base/KQMutex.h"

DownloadStatus::DownloadStatus(KQMutex* statusLock) : lock(statusLock) {}

DownloadStatus::DownloadStatus(const DownloadStatus& other)
{
    *this = other;
}

DownloadStatus& DownloadStatus::operator=(const DownloadStatus& other)
{
    downloadedMB = other.downloadedMB;
    totalMB = other.totalMB;
    elapsedSeconds = other.elapsedSeconds;
    speedMBs = other.speedMBs;
    totalProgress = other.totalProgress;
    packageProgress = other.packageProgress;
    name = other.name;
    state = other.state;
    updated = other.updated;
    return *this;
}

DownloadStatus::~DownloadStatus()
{
    if (lock == nullptr)
        return;
    lock->lock();
    lock->unlock();
    delete lock;
}
