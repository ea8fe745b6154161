#include "services/NSDownloadHelper.h"

#include "base/KQData.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/URLSessionDataTask.h"

namespace {

// A received piece seen as a KQData without copying it: KQData's appends read the other buffer
// through getPtr and getSize only. It owns nothing.
class ChunkView : public KQData
{
public:
    ChunkView(const uint8_t* bytes, uint64_t length) : bytes(bytes), length(length) {}

    uint8_t* getPtr() const override { return const_cast<uint8_t*>(bytes); }
    uint64_t getSize() const override { return length; }

private:
    const uint8_t* bytes;
    uint64_t length;
};

} // namespace

NSDownloadHelper::NSDownloadHelper() = default;

NSDownloadHelper::~NSDownloadHelper() = default;

bool NSDownloadHelper::downloadURL(const URLRequest& request, KQData* data, Callback progress, void* progressArgs,
                                   uint64_t segmentSize)
{
    transfersizeUnknown.exchange(false);
    size.exchange(UINT64_MAX);
    sizeDiff.exchange(0);
    downloadFinished.exchange(false);
    sumBytesRead.exchange(0);
    transferFailed.exchange(false);
    replyRefused.exchange(false);
    kqdata = data;
    callback = progress;
    args = progressArgs;
    segSize.exchange(segmentSize);

    session = std::make_unique<URLSession>(this);
    std::shared_ptr<URLSessionDataTask> task;
    {
        std::lock_guard<std::mutex> lock(taskMutex);
        dataTask = session->dataTaskWithRequest(request);
        task = dataTask;
        // A cancel that came while the request was being set up still counts.
        if (task != nullptr && cancelRequested)
            task->cancel();
    }
    if (task == nullptr)
        return false;
    task->resume();
    sem.wait();
    // After this no callback runs any more.
    session->finishTasksAndInvalidate();

    if (kqdata == nullptr || replyRefused.load())
        return false;
    if (transfersizeUnknown.load())
        return true;
    if (transferFailed.load())
        return false;
    return size.load() == kqdata->getSize();
}

void NSDownloadHelper::cancelDownload()
{
    std::lock_guard<std::mutex> lock(taskMutex);
    if (downloadFinished.load())
        return;
    cancelRequested = true;
    if (dataTask != nullptr)
        dataTask->cancel();
    downloadFinished.exchange(true);
}

void NSDownloadHelper::didReceiveData(URLSessionDataTask& task, const uint8_t* bytes, size_t length)
{
    const int64_t expected = task.countOfBytesExpectedToReceive();
    if (expected == URLSessionTransferSizeUnknown)
        transfersizeUnknown.exchange(true);
    else
        size.exchange(static_cast<uint64_t>(expected));

    if (bytes == nullptr || length == 0 || kqdata == nullptr || replyRefused.load())
        return;
    // A target filled in place takes its own size and no more; an appending one the limit.
    const uint64_t limit = kqdata->isInPlace() ? kqdata->getSize() : replyLimit;
    const uint64_t stored = kqdata->isInPlace() ? sumBytesRead.load() : kqdata->getSize();
    if ((expected != URLSessionTransferSizeUnknown && static_cast<uint64_t>(expected) > limit) || stored > limit
        || length > limit - stored) {
        refuseReply(task);
        return;
    }
    ChunkView chunk(bytes, length);
    uint64_t total = 0;
    if (kqdata->isInPlace()) {
        if (!kqdata->append(&chunk, stored)) {
            refuseReply(task);
            return;
        }
        total = sumBytesRead.fetch_add(length) + length;
    } else {
        if (!kqdata->append(&chunk)) {
            refuseReply(task);
            return;
        }
        total = kqdata->getSize();
    }

    const uint64_t pending = sizeDiff.fetch_add(length) + length;
    const uint64_t segment = segSize.load();
    if (callback == nullptr || (pending < segment && total != size.load()))
        return;
    // An end report can come with less than a segment pending; the count stops at zero rather
    // than wrapping round, which would report on every later piece.
    sizeDiff.exchange(pending > segment ? pending - segment : 0);
    callback(total, args);
}

// Nothing more is read: the task ends as cancelled, and the result is a failure whatever the
// reply announced.
void NSDownloadHelper::refuseReply(URLSessionDataTask& task)
{
    replyRefused.exchange(true);
    task.cancel();
}

void NSDownloadHelper::didCompleteWithError(URLSessionDataTask&, const URLError* error)
{
    if (error != nullptr) {
        size.exchange(0);
        transferFailed.exchange(true);
    }
    downloadFinished.exchange(true);
    sem.signal();
}
