// The download worker: fetches every package of the list with up to five attempts, checks it
// and stores it in the user's download folder; and the transfers' progress callback.
#include "pages/KQWIPageDownload.h"

#include "pages/KQWIPackageReceiver.h"
#include "catalogue/WebInstallerData.h"
#include "services/KQDownload.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// The argument block of downloadProcFunc, one per item.
struct DownloadProgressArgs
{
    // KiB of the earlier items, each counted with its full size.
    uint64_t kbBefore;
    // This file's size in KiB.
    uint64_t packageKB;
    uint64_t totalKB;
    std::string name;
    // kq_ticks at the start of the download phase.
    uint64_t startTicks;
    KQWIPageDownload* page;
    // Checks and stores the bytes of the running attempt as they arrive.
    KQWIPackageReceiver* receiver;
};

namespace {

// A package's buffer: the first `size` bytes of the run's block, seen as a buffer of exactly
// that size, filled in place by the transfer. All packages of a run are received into the one
// block, so its memory is mapped once, and there is still one package in memory at a time. A
// reply longer than the package never reaches past its end: the transfer ends at its first byte
// beyond and fails.
class PackageBuffer : public KQData
{
public:
    // The base's own byte only makes the transfer fill the buffer in place.
    PackageBuffer(KQData& block, uint64_t size) : KQData(1), block(block), size(size) {}

    uint8_t* getPtr() const override { return block.getPtr(); }
    uint64_t getSize() const override { return size; }

    // Bytes below `filled` hold this transfer's pieces or zeros, never an earlier package's, so
    // the block is not cleared ahead of a transfer that overwrites it all anyway.
    bool append(KQData* other, uint64_t offset) override
    {
        if (other == nullptr)
            return true;
        const uint64_t length = other->getSize();
        if (offset > size || length > size - offset)
            return false;
        if (offset > filled)
            std::memset(block.getPtr() + filled, 0, offset - filled);
        if (length > 0)
            std::memcpy(block.getPtr() + offset, other->getPtr(), length);
        filled = std::max(filled, offset + length);
        return true;
    }

    // Once the transfer ended: what it did not fill reads as zeros, as in a buffer made zeroed.
    void clearUnfilled() { std::memset(block.getPtr() + filled, 0, size - filled); }

private:
    KQData& block;
    uint64_t size;
    uint64_t filled = 0;
};

const char* const writeFailure = "Error: Couldn't write to temp folder. (DownloadError1)";
// A listed size that no block of this computer's memory holds; the import says the same.
const char* const tooLarge = "Package too large.; The package does not fit in the memory of this computer.";

} // namespace

void* KQWIPageDownload::handleDownloadsFunc(void* page)
{
    static_cast<KQWIPageDownload*>(page)->runDownloads();
    return nullptr;
}

void KQWIPageDownload::runDownloads()
{
    errorText.clear();
    DownloadStatus initial;
    initial.name = "Initializing";
    initial.state = DownloadStatus::stateRunning;
    initial.updated = true;
    updateStatus(initial);
    somethingDownloaded.exchange(false);

    const std::vector<DownloadItem> list = data != nullptr ? buildDownloadList(*data) : std::vector<DownloadItem>();
    uint64_t totalKB = 0;
    uint64_t largest = 0;
    for (const DownloadItem& item : list) {
        totalKB += item.size >> 10;
        // A package has to fit in memory whole.
        if (kq_fitsinmemory(item.size))
            largest = std::max(largest, item.size);
    }
    KQData block(largest);
    fileViewsRequested.exchange(true);
    const uint64_t startTicks = kq_ticks();

    uint64_t kbBefore = 0;
    int count = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const DownloadItem& item = list[i];
        DownloadProgressArgs args{kbBefore, item.size >> 10, totalKB, item.label, startTicks, this, nullptr};
        const ItemOutcome outcome = fetchItem(item, i, block, args);
        if (outcome == ItemOutcome::cancelled)
            return;
        if (outcome == ItemOutcome::written)
            ++count;
        kbBefore += item.size >> 10;
    }
    somethingDownloaded.exchange(count > 0);
    finalizeDownloadPage(static_cast<size_t>(count) == list.size(), list.size() - static_cast<size_t>(count), count);
}

KQWIPageDownload::ItemOutcome KQWIPageDownload::fetchItem(const DownloadItem& item, size_t position, KQData& block,
                                                          DownloadProgressArgs& args)
{
    if (item.size > block.getSize()) {
        errorText = tooLarge;
        return ItemOutcome::failed;
    }
    // Named by the item's position in the list: "(0).ovpackage" and so on.
    char fileName[40];
    std::snprintf(fileName, sizeof fileName, "(%zu).ovpackage", position);
    for (int attempts = attemptsPerPackage; attempts > 0; --attempts) {
        if (cancelled.load())
            return ItemOutcome::cancelled;
        PackageBuffer buffer(block, item.size);
        // The file takes its name only once the package passed its check; until then, and for
        // an attempt that fails, it stays a partial file that goes with the receiver.
        KQWIPackageReceiver receiver(buffer.getPtr(), buffer.getSize(), fileName);
        args.receiver = &receiver;
        KQDownload download(item.host, item.folder + item.file, "KQ Download Client 1.0",
                            "Content-Type:multipart/form-data");
        if (!startTransfer(&download))
            return ItemOutcome::cancelled;
        const bool received =
            download.getFile(&buffer, &KQWIPageDownload::downloadProcFunc, &args, 32768, 30, KQDownload::GET, "");
        endTransfer();
        if (!received)
            continue;
        buffer.clearUnfilled();
        if (cancelled.load())
            return ItemOutcome::cancelled;
        uint8_t digest[16];
        receiver.finish(digest);
        if (!KQWIDataHelper::verifyPackage(buffer.getPtr(), buffer.getSize(), digest)) {
            errorText = KQWIDataHelper::lastErrorStr1 + "; " + KQWIDataHelper::lastErrorStr2;
            continue;
        }
        std::string path;
        if (!receiver.keep(path)) {
            errorText = writeFailure;
            return ItemOutcome::failed;
        }
        data->downloadedFiles.push_back(item.file);
        data->downloadedLabels.push_back(item.label);
        data->downloadedPaths.push_back(path);
        return ItemOutcome::written;
    }
    return ItemOutcome::failed;
}

bool KQWIPageDownload::startTransfer(KQDownload* download)
{
    std::lock_guard<std::mutex> lock(transferMutex);
    if (cancelled.load())
        return false;
    currentDownload = download;
    return true;
}

void KQWIPageDownload::endTransfer()
{
    std::lock_guard<std::mutex> lock(transferMutex);
    currentDownload = nullptr;
}

void KQWIPageDownload::downloadProcFunc(uint64_t received, void* argument)
{
    const auto* args = static_cast<const DownloadProgressArgs*>(argument);
    KQWIPageDownload* page = args->page;
    args->receiver->arrived(received);
    while (page->paused.load() && !page->cancelled.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A cancel that came while the transfer was being set up did not reach it.
    if (page->cancelled.load()) {
        page->cancelCurrentDownload();
        return;
    }

    const double fileKB = static_cast<double>(received) / 1024.0;
    const double doneKB = static_cast<double>(args->kbBefore) + fileKB;
    DownloadStatus progress;
    progress.packageProgress =
        static_cast<float>(args->packageKB > 0 ? fileKB / static_cast<double>(args->packageKB) : 1.0);
    progress.totalProgress = static_cast<float>(args->totalKB > 0 ? doneKB / static_cast<double>(args->totalKB) : 1.0);
    progress.downloadedMB = doneKB / 1024.0;
    progress.totalMB = static_cast<double>(args->totalKB) / 1024.0;
    const uint32_t milliseconds = static_cast<uint32_t>(kq_ticks() - args->startTicks);
    const uint32_t seconds = milliseconds < 1000 ? 1 : milliseconds / 1000;
    progress.elapsedSeconds = static_cast<int>(seconds);
    progress.speedMBs = progress.downloadedMB / seconds;
    progress.name = args->name;
    progress.state = DownloadStatus::stateRunning;
    progress.updated = true;
    page->updateStatus(progress);
}
