#pragma once

#include "pages/DownloadItem.h"
#include "pages/DownloadStatus.h"
#include "ui/KQWIPageBase.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CKQWIKickButton;
class CKQWIProgressBar;
struct DownloadProgressArgs;
class Format;
class KQData;
class KQDownload;
class WebInstallerData;
namespace VSTGUI {
class CControl;
class CFrame;
class CTextLabel;
} // namespace VSTGUI

// Page 6: each show starts one worker that fetches, checks and stores the package files of the
// selection (KQWIPageDownloadWorker.cpp); the page shows its progress and, at the end, the
// outcome with "Install" (or "Save As") and "Go back". Results: 1 cancelled, 2 install or save,
// 3 go back. The editor calls doIdleThings every 81 ms or more while the page is current.
//
// Threads: the worker and the transfer's progress callback write `status` under its lock; the
// idle step reads it with tryLock and applies every view change, so no view is touched off the
// main thread. The worker writes `errorText` and the completion texts before it posts the
// finished state, and the idle step reads those texts only once it has seen that state.
class KQWIPageDownload : public KQWIPageBase
{
public:
    static constexpr int tagPause = 0;
    static constexpr int tagCancel = 1;
    static constexpr int tagInstall = 2;
    static constexpr int tagBack = 3;
    static constexpr int resultCancelled = 1;
    static constexpr int resultInstallOrSave = 2;
    static constexpr int resultGoBack = 3;
    static constexpr int attemptsPerPackage = 5;

    // Builds the page at once, hidden.
    KQWIPageDownload(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                     KQWIResources* resources, void* parentHandle);
    void setupPage() override;
    // Showing resets the views and starts a worker; hiding only hides the page.
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using CViewContainer::setVisible;
    void valueChanged(VSTGUI::CControl* control) override;
    // Raises `cancelled` and cancels the running transfer; the worker ends at its next check.
    void stopWorkers() override;

    // Copies every field but the lock into the page's record, under its lock.
    void updateStatus(const DownloadStatus& record);
    // A copy of the page's record, or an all-zero one when the lock is busy; never waits.
    DownloadStatus getStatus();
    // The completion texts and buttons for the outcome, applied by the next idle step; called
    // by the worker at its end.
    void finalizeDownloadPage(bool allOk, uint64_t failed, int succeeded);
    // The idle step, main thread only.
    void doIdleThings();

    // The worker routine; `page` is the KQWIPageDownload. Returns 0.
    static void* handleDownloadsFunc(void* page);
    // Progress callback of the transfers, on the transfer's thread; `args` is the item's
    // progress record. Blocks while the page is paused, so the transfer receives nothing then.
    static void downloadProcFunc(uint64_t received, void* args);
    // The package files of the selection in `data`, in download order, with their sizes from
    // the file lists; packages no list offers are left out.
    static std::vector<DownloadItem> buildDownloadList(const WebInstallerData& data);

    CKQWIProgressBar* totalBar = nullptr;
    CKQWIProgressBar* packageBar = nullptr;
    // The worker's last download or write failure.
    std::string errorText;
    int lastState = DownloadStatus::stateFinished;
    DownloadStatus status;
    // The transfer that runs, null when none; set and cleared by the worker under a lock that
    // the main thread's cancel also takes.
    KQDownload* currentDownload = nullptr;

    VSTGUI::CViewContainer* progressView = nullptr;
    VSTGUI::CViewContainer* detailsView = nullptr;
    VSTGUI::CViewContainer* completeView = nullptr;
    VSTGUI::CTextLabel* titleLabel = nullptr;
    VSTGUI::CTextLabel* line1Label = nullptr;
    VSTGUI::CTextLabel* line2Label = nullptr;
    VSTGUI::CTextLabel* downloadedValue = nullptr;
    VSTGUI::CTextLabel* elapsedValue = nullptr;
    VSTGUI::CTextLabel* remainingValue = nullptr;
    VSTGUI::CTextLabel* speedValue = nullptr;
    VSTGUI::CTextLabel* completeSizeValue = nullptr;
    VSTGUI::CTextLabel* completeElapsedValue = nullptr;
    VSTGUI::CViewContainer* totalFrame = nullptr;
    VSTGUI::CTextLabel* totalLabel = nullptr;
    VSTGUI::CViewContainer* fileFrame = nullptr;
    VSTGUI::CTextLabel* fileLabel = nullptr;
    CKQWIKickButton* pauseButton = nullptr;
    CKQWIKickButton* cancelButton = nullptr;
    CKQWIKickButton* installButton = nullptr;
    CKQWIKickButton* backButton = nullptr;

    std::atomic<bool> paused{false};
    std::atomic<bool> cancelled{false};
    // Set by the worker when it wrote at least one package.
    std::atomic<bool> somethingDownloaded{false};

private:
    // What the complete view shows; a field left empty keeps the label's text.
    struct Completion
    {
        std::string title;
        std::optional<std::string> line1;
        std::optional<std::string> line2;
        std::optional<std::string> buttonTitle;
        bool installShown = true;
    };
    enum class ItemOutcome
    {
        written,
        failed,
        cancelled
    };

    // setupPage's blocks.
    void buildHeadlines();
    void buildTimeLabels();
    void buildProgressBars();
    void buildButtons();
    void runDownloads();
    // One package of the list into `block` (which holds the largest one) and its file.
    ItemOutcome fetchItem(const DownloadItem& item, size_t position, KQData& block, DownloadProgressArgs& args);
    // Publishes the transfer, unless the run was cancelled meanwhile (false then).
    bool startTransfer(KQDownload* download);
    void endTransfer();
    void cancelCurrentDownload();
    void applyCompletion();
    void showStatus(const DownloadStatus& shown);

    std::mutex transferMutex;
    // Raised by the worker once it knows its list: the idle step shows the file's bar, label
    // and the Pause button.
    std::atomic<bool> fileViewsRequested{false};
    Completion completion;
    // Cancel was pressed while the worker still ran; the idle step reports once it has ended.
    bool cancelPending = false;
};

// The format's name, with " & DSP" for AAX Native (id 7) when the product has AAX DSP.
std::string getFormatDisplayName(const Format& format, bool hasAaxDsp);
