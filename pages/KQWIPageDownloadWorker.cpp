// The download worker: fetches every package of the list with up to five attempts, checks it
// and stores it in the user's download folder; and the transfers' progress callback.
#include "pages/KQWIPageDownload.h"

#include "catalogue/WebInstallerData.h"
#include "services/KQDownload.h"
#include "base/KQData.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"

#include <chrono>
#include <thread>

#include <unistd.h>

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
};

namespace {

// A package's buffer of exactly its listed size, filled in place by the transfer. A reply
// longer than that never reaches past the end: the piece is refused, and remembered, since a
// reply without a length would otherwise count as complete.
class PackageBuffer : public KQData
{
public:
    explicit PackageBuffer(uint64_t size) : KQData(size) {}

    bool append(KQData* other, uint64_t offset) override
    {
        if (KQData::append(other, offset))
            return true;
        overflowed = true;
        return false;
    }

    // Written on the transfer's thread, read once the transfer has ended.
    bool overflowed = false;
};

// A package has to fit in memory whole; a listed size beyond the machine's memory is refused
// before anything is allocated.
bool fitsInMemory(uint64_t size)
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return true;
    return size / static_cast<uint64_t>(pageSize) < static_cast<uint64_t>(pages);
}

const char* const writeFailure = "Error: Couldn't write to temp folder. (DownloadError1)";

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
    for (const DownloadItem& item : list)
        totalKB += item.size >> 10;
    fileViewsRequested.exchange(true);
    const uint64_t startTicks = kq_ticks();

    uint64_t kbBefore = 0;
    int count = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const DownloadItem& item = list[i];
        DownloadProgressArgs args{kbBefore, item.size >> 10, totalKB, item.label, startTicks, this};
        const ItemOutcome outcome = fetchItem(item, i, args);
        if (outcome == ItemOutcome::cancelled)
            return;
        if (outcome == ItemOutcome::written)
            ++count;
        kbBefore += item.size >> 10;
    }
    somethingDownloaded.exchange(count > 0);
    finalizeDownloadPage(static_cast<size_t>(count) == list.size(), list.size() - static_cast<size_t>(count), count);
}

KQWIPageDownload::ItemOutcome KQWIPageDownload::fetchItem(const DownloadItem& item, size_t position,
                                                           DownloadProgressArgs& args)
{
    if (!fitsInMemory(item.size))
        return ItemOutcome::failed;
    for (int attempts = attemptsPerPackage; attempts > 0; --attempts) {
        if (cancelled.load())
            return ItemOutcome::cancelled;
        PackageBuffer buffer(item.size);
        KQDownload download(item.host, item.folder + item.file, "KQ Download Client 1.0",
                            "Content-Type:multipart/form-data");
        if (!startTransfer(&download))
            return ItemOutcome::cancelled;
        const bool received =
            download.getFile(&buffer, &KQWIPageDownload::downloadProcFunc, &args, 32768, 30, KQDownload::GET, "");
        endTransfer();
        if (!received || buffer.overflowed)
            continue;
        if (cancelled.load())
            return ItemOutcome::cancelled;
        if (!KQWIDataHelper::verifyPackage(buffer.getPtr(), buffer.getSize())) {
            errorText = KQWIDataHelper::lastErrorStr1 + "; " + KQWIDataHelper::lastErrorStr2;
            continue;
        }
        std::string path;
        if (!KQWIDataHelper::writeDownloadFile("(" + std::to_string(position) + ")" + ".ovpackage", buffer.getPtr(),
                                               buffer.getSize(), path)) {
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
    progress.packageProgress = static_cast<float>(args->packageKB > 0 ? fileKB / static_cast<double>(args->packageKB) : 1.0);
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
