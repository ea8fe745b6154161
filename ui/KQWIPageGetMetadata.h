#pragma once

#include "ui/KQWIPageBase.h"

#include <atomic>
#include <cstdint>
#include <string>

class CKQWIKickButton;
class CKQWIProgressBar;
namespace VSTGUI {
class CFrame;
class CTextLabel;
} // namespace VSTGUI

// Page 3: shown while the catalogue is fetched. Each show starts one worker that calls
// getMetadata; the bar follows the fetch's progress and creeps between its reports. The worker
// reports 0 (ready), 2 (update required) or 3 (update offered) at once, or leaves a two-line
// message whose "Ok" reports nextResult: 0 offline after a network failure, 1 back to sign-in.
//
// Threads: the worker writes line1Text, line2Text and the data's offline state before it sets
// messageRequested (atomic); the main thread reads the texts only after it has seen the flag,
// or when the page is shown or hidden. The worker runs in `workers`.
class KQWIPageGetMetadata : public KQWIPageBase
{
public:
    KQWIPageGetMetadata(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                        KQWIResources* resources, void* parentHandle);

    static constexpr int resultCatalogueReady = 0;
    static constexpr int resultBackToSignIn = 1;
    static constexpr int resultUpdateRequired = 2;
    static constexpr int resultUpdateOffered = 3;
    static constexpr int tagOk = 4;

    void setupPage() override;
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using CViewContainer::setVisible;
    void valueChanged(VSTGUI::CControl* control) override;
    // The request itself cannot be cancelled; the installed-status scan that follows a usable
    // reply stops at its next check.
    void stopWorkers() override;
    // The idle step, main thread; the editor calls it every 161 ms or more while page 3 is current.
    void doIdleThings();
    // The worker routine; `page` is the KQWIPageGetMetadata. Returns 0.
    static void* handleGetMetadataFunc(void* page);

    VSTGUI::CTextLabel* titleLabel = nullptr;
    VSTGUI::CViewContainer* progressFrame = nullptr;
    CKQWIProgressBar* progressBar = nullptr;
    VSTGUI::CTextLabel* statusLabel = nullptr;
    std::atomic<uint8_t> messageRequested{0};
    std::atomic<uint8_t> messageShown{0};
    std::atomic<int> nextResult{0};
    double shownProgress = 0.0;
    std::string line1Text;
    std::string line2Text;
    VSTGUI::CTextLabel* line1Label = nullptr;
    VSTGUI::CTextLabel* line2Label = nullptr;
    CKQWIKickButton* okButton = nullptr;

private:
    // Progress mode while the flag is clear, message mode while it is set.
    void applyMode(bool message);
};
