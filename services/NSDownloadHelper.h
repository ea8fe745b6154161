#pragma once

#include "platform/foundation/DispatchSemaphore.h"
#include "platform/foundation/URLSessionDataDelegate.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class KQData;
class URLSession;
struct URLRequest;

// The delegate of one request's URL session: stores the reply into the caller's KQData, reports
// progress, and wakes the thread that waits in downloadURL. The callbacks run on the session's
// thread; cancelDownload may come from any thread.
class NSDownloadHelper : public URLSessionDataDelegate
{
public:
    typedef void (*Callback)(uint64_t bytesStored, void* args);

    NSDownloadHelper();
    ~NSDownloadHelper() override;
    NSDownloadHelper(const NSDownloadHelper&) = delete;
    NSDownloadHelper& operator=(const NSDownloadHelper&) = delete;

    // Performs the request into `data` and blocks until it ended; the request's own time-out and
    // low-speed bound are its only limits in time. May be called once per object.
    bool downloadURL(const URLRequest& request, KQData* data, Callback callback, void* args, uint64_t segSize);
    void cancelDownload();
    // A reply longer than `bytes`, or than a target filled in place, is refused: the transfer
    // ends at its first byte beyond (at once when its announced length is beyond) and fails,
    // also when no length was announced. Set before downloadURL; no bound by default.
    void setReplyLimit(uint64_t bytes) { replyLimit = bytes; }

    void didReceiveData(URLSessionDataTask& dataTask, const uint8_t* bytes, size_t length) override;
    void didCompleteWithError(URLSessionDataTask& task, const URLError* error) override;

private:
    void refuseReply(URLSessionDataTask& task);

    KQData* kqdata = nullptr;
    Callback callback = nullptr;
    void* args = nullptr;
    std::atomic<uint64_t> segSize{0};
    std::atomic<uint64_t> size{UINT64_MAX};
    std::atomic<uint64_t> sizeDiff{0};
    std::atomic<bool> downloadFinished{false};
    std::atomic<bool> transfersizeUnknown{false};
    DispatchSemaphore sem;
    std::shared_ptr<URLSessionDataTask> dataTask;
    std::atomic<uint64_t> sumBytesRead{0};

    std::atomic<bool> transferFailed{false};
    uint64_t replyLimit = UINT64_MAX;
    // Set on the session's thread when a piece was refused; read once the transfer ended.
    std::atomic<bool> replyRefused{false};
    // Guards dataTask and cancelRequested against a cancel from another thread while the task
    // is being made.
    std::mutex taskMutex;
    bool cancelRequested = false;
    std::unique_ptr<URLSession> session;
};
