#pragma once

#include "ui/KQWIPageBase.h"

class CKQWIKickButton;
class CKQWIProgressBar;
namespace VSTGUI {
class CFrame;
class CTextLabel;
} // namespace VSTGUI

// Page 14: each show starts one worker that scans the disk for installed plug-ins and their
// versions, with a progress bar and "Cancel scan"; the worker reports result 1 when the scan
// ends, finished or cancelled; without the catalogue it scans nothing and reports 1 at once. The
// idle step makes the bar creep (shownProgress). The worker runs in `workers`.
class KQWIPageQueryUpdatedPackages : public KQWIPageBase
{
public:
    static constexpr int resultScanEnded = 1;
    static constexpr int tagCancel = 0;

    // Builds the page at once; it starts hidden.
    KQWIPageQueryUpdatedPackages(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                                 KQWIResources* resources, void* parentHandle);

    void setupPage() override;
    // Shown, a new scan starts with the bar at 0; the frame is not used.
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using KQWIPageBase::setVisible;
    // Every report of "Cancel scan" asks the running scan to stop.
    void valueChanged(VSTGUI::CControl* control) override;
    // Asks the running scan to stop, as "Cancel scan" does.
    void stopWorkers() override;
    // The idle step, main thread; the editor calls it every 161 ms or more while page 14 is
    // current. Without the catalogue it does nothing.
    void doIdleThings();

    // KQThread routine; the argument is the page, which must outlive the scan. Returns null.
    static void* handleQueryFunc(void* page);

    VSTGUI::CTextLabel* titleLabel = nullptr;
    VSTGUI::CViewContainer* progressFrame = nullptr;
    CKQWIProgressBar* progressBar = nullptr;
    VSTGUI::CTextLabel* statusLabel = nullptr;
    CKQWIKickButton* cancelButton = nullptr;
    // What the bar shows; main thread only.
    double shownProgress = 0.0;
};
