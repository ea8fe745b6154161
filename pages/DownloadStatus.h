#pragma once

#include <string>

class KQMutex;

// What the download worker and the transfer's progress callback tell the page's idle step. Only
// the page's own record holds a lock: copies never do, so a copy can be made under the lock and
// read after it was released.
class DownloadStatus
{
public:
    static constexpr int stateNone = 0;
    static constexpr int stateFinished = 1;
    static constexpr int stateRunning = 3;

    DownloadStatus() = default;
    // Takes `lock` (made with new); the destructor takes it once more before freeing it, so that
    // no holder is left.
    explicit DownloadStatus(KQMutex* lock);
    // Every field but the lock.
    DownloadStatus(const DownloadStatus& other);
    DownloadStatus& operator=(const DownloadStatus& other);
    ~DownloadStatus();

    KQMutex* lock = nullptr;
    double downloadedMB = 0.0;
    double totalMB = 0.0;
    int elapsedSeconds = 0;
    double speedMBs = 0.0;
    // 0 to 1, or above for a file shorter than its size in KiB suggests; readers clamp.
    float totalProgress = 0.0f;
    float packageProgress = 0.0f;
    // Label of the current file.
    std::string name;
    int state = stateNone;
    // The record carries news for the idle step.
    bool updated = false;
};
