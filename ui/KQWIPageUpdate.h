#pragma once

#include "ui/KQWIPageBase.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CKQWIKickButton;
class CKQWILinkButton;
class CKQWIProgressBar;
namespace VSTGUI {
class CControl;
class CTextLabel;
} // namespace VSTGUI

// Page 12: asks whether to update the application now (prompt), runs the update on a worker
// (running: download the update package, have the helper exchange the bundle) and shows the
// result with "Restart", or "Retry" and a link to the download page. Results: 2 not now, 3 exit
// (a mandatory update). The editor requests the prompt on show and calls doIdleThings every
// 81 ms or more while the page is current.
//
// Threads: the worker writes failureCode, exePath and updateResult before requestedState and
// realPercent; the idle step reads them after it sees requestedState change. The worker runs in
// `workers` and cannot be cancelled: whoever frees the page waits for it.
class KQWIPageUpdate : public KQWIPageBase
{
public:
    static constexpr int resultNotNow = 2;
    static constexpr int resultExit = 3;
    // "Update" and "Retry" share a tag, and so do the two exit buttons.
    static constexpr int tagUpdate = 1;
    static constexpr int tagExit = 2;
    static constexpr int tagRestart = 7;
    static constexpr int tagLink = 8;

    static constexpr const char* updatePackageName = "ov-kitloom.custom.mac.ovpackage";
    static constexpr int statePrompt = 1;
    static constexpr int stateRunning = 2;
    static constexpr int stateResult = 3;
    static constexpr uint64_t resultFailed = 5;
    static constexpr uint64_t resultSucceeded = 4;

    // Builds the page at once, showing nothing until the editor requests the prompt.
    KQWIPageUpdate(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                   KQWIResources* resources, void* parentHandle);

    void setupPage() override;
    void valueChanged(VSTGUI::CControl* control) override;
    // The editor's show: the next idle step builds the prompt.
    void requestPrompt();
    // Set before the page is shown: a mandatory update offers "Exit" (result 3) instead of
    // "Not now" (result 2).
    void setMandatory(bool isMandatory);
    // The idle step, main thread: builds the requested view when it differs from the one shown,
    // then, while the update runs, lets the bar creep.
    void doIdleThings();

    // KQThread routine; the argument is the page, which must outlive the worker. Returns null.
    static void* handleUpdateFunc(void* page);

    // The maker's web host (the web-site setting without its scheme) and the download page.
    static std::string webHost();
    static std::string downloadPageAddress();

    // 9 no download location, 14 the exchange failed, 0 any other failure.
    int failureCode = 0;
    std::string exePath;
    std::atomic<int> requestedState{0};
    int shownState = 0;
    std::vector<VSTGUI::CControl*> linkButtons;
    std::atomic<uint64_t> realPercent{0};
    uint64_t shownPercent = 0;
    std::atomic<uint64_t> updateResult{0};
    std::atomic<bool> mandatory{false};

    VSTGUI::CViewContainer* promptView = nullptr;
    VSTGUI::CTextLabel* promptTitle = nullptr;
    VSTGUI::CTextLabel* questionLabel = nullptr;
    VSTGUI::CTextLabel* versionLabel = nullptr;
    CKQWIKickButton* updateButton = nullptr;
    CKQWIKickButton* exitButton = nullptr;
    VSTGUI::CViewContainer* runningView = nullptr;
    VSTGUI::CTextLabel* runningTitle = nullptr;
    VSTGUI::CViewContainer* barFrame = nullptr;
    CKQWIProgressBar* progressBar = nullptr;
    VSTGUI::CTextLabel* barLabel = nullptr;
    VSTGUI::CViewContainer* resultView = nullptr;
    VSTGUI::CTextLabel* resultTitle = nullptr;
    VSTGUI::CTextLabel* resultDetail = nullptr;
    CKQWIKickButton* restartButton = nullptr;
    CKQWIKickButton* retryButton = nullptr;
    CKQWIKickButton* resultExitButton = nullptr;
    CKQWILinkButton* linkButton = nullptr;
    VSTGUI::CViewContainer* failureIcon = nullptr;
    VSTGUI::CViewContainer* successIcon = nullptr;

protected:
    // The helper's exchange of the application bundle for the downloaded one; false when the
    // data has no helper connection or the helper cannot be reached or refuses.
    virtual bool exchangeApplication(const std::string& packagePath, const std::string& appName,
                                     const std::string& oldAppName, const std::string& appDir);

private:
    void runUpdate();
    void showRequestedView();
    void showPrompt();
    void showResult();
};
