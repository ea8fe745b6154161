#pragma once

#include "ui/KQWIPageBase.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CKQWIProgressBar;
class KQMutex;
namespace VSTGUI {
class CFrame;
class CTextLabel;
} // namespace VSTGUI

// What the page's workers post and its idle step shows. Only the page's own record holds a lock;
// copies carry the values alone.
struct InstallationStatus
{
    static constexpr int stateNothing = 0;
    static constexpr int stateFinished = 1;
    static constexpr int stateInstalling = 2;
    static constexpr int stateExporting = 3;

    InstallationStatus() = default;
    InstallationStatus(const std::string& message, int state, float progress)
        : progress(progress)
        , message(message)
        , state(state)
    {}
    InstallationStatus(const InstallationStatus& other);
    InstallationStatus& operator=(const InstallationStatus& other);
    // A record that holds a lock takes it, then frees it.
    ~InstallationStatus();

    // done / total, 0 for an empty run.
    static float fraction(size_t done, size_t total)
    {
        return total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total);
    }

    KQMutex* lock = nullptr;
    float progress = 0.0f;
    std::string message;
    int state = stateNothing;
};

// Page 8: shown, it starts one worker chosen by the installation type and the destination
// platform: the installation worker for Download/Install, Import/Install and an export to a
// Venue folder, the export worker for an export to a bundle file. The bar, its message and the
// hidden line about the helper connection follow the workers' status posts in the idle step.
//
// Threads: the workers read the data's lists, `destinationFolder` and `exportPath` (nothing
// changes them while the page is current), write `status` through updateStatus and report
// their result last. No worker touches a view.
class KQWIPageInstallation : public KQWIPageBase
{
public:
    static constexpr int resultInstalled = 0;
    static constexpr int resultInstallationFailed = 1;
    static constexpr int resultExported = 2;
    static constexpr int resultExportFailed = 3;

    // Builds the page at once; it starts hidden.
    KQWIPageInstallation(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                         KQWIResources* resources, void* parentHandle);
    void setupPage() override;
    // Shown, the page starts its worker; hidden, it only hides. The frame is not used.
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using KQWIPageBase::setVisible;
    // The workers end before their next package (a package the helper is installing is
    // finished first) and report nothing; an unfinished export leaves the chosen file as it was.
    void stopWorkers() override;

    // Any thread: the whole record under the page's lock.
    virtual void updateStatus(const InstallationStatus& record);
    // Main thread: a copy of the page's record, or an all-zero one while a worker holds the lock.
    InstallationStatus getStatus();
    // The idle step, main thread; the editor calls it every 81 ms or more while page 8 is current.
    void doIdleThings();
    // Copies of the editor's export targets: the Venue folder and the bundle file; main thread,
    // before the page is shown.
    void setExportTargets(const std::string& folder, const std::string& path);

    // KQThread routines; the argument is the page. Each returns null.
    static void* handleInstallationFunc(void* page);
    static void* handleExportFunc(void* page);

    VSTGUI::CTextLabel* titleLabel = nullptr;
    VSTGUI::CTextLabel* connectionLabel = nullptr;
    VSTGUI::CViewContainer* barFrame = nullptr;
    CKQWIProgressBar* bar = nullptr;
    VSTGUI::CTextLabel* barLabel = nullptr;
    bool exportOk = true;
    InstallationStatus status;
    // Copies of the editor's export targets, stored before the page is shown.
    std::string destinationFolder;
    std::string exportPath;
    std::atomic<bool> stopRequested{false};

protected:
    // The helper's side, through the data's connection; worker thread. connectHelper makes sure
    // of the connection, installPackage has a package file, or `size` bytes at `offset` of a
    // bundle, installed, and keepFailureTexts puts the reason of a failure where the failure
    // page reads it.
    virtual void connectHelper();
    virtual bool installPackage(const std::string& path, const std::string& name, const std::string& root, int size,
                                int64_t offset);
    virtual void keepFailureTexts(const std::string& title, const std::string& detail);

private:
    void setBarVisible(bool visible);
    // The two roads of the installation worker: false when a package failed, `stopped` when
    // the page asked its workers to end.
    bool installDownloaded(bool& stopped);
    bool installImported(bool& stopped);
    bool refuseDamaged();
};
