#pragma once

#include "ui/KQWIPageBase.h"

namespace VSTGUI {
class CFrame;
class CTextLabel;
} // namespace VSTGUI

// Page 10: an installation or export failed; two lines tell why. "Build Another" reports 0,
// "Exit" 1, "Retry" 2.
class KQWIPageInstallationFailed : public KQWIPageBase
{
public:
    static constexpr int resultBuildAnother = 0;
    static constexpr int resultExit = 1;
    static constexpr int resultRetry = 2;
    static constexpr int tagBuildAnother = 0;
    static constexpr int tagExit = 1;
    static constexpr int tagRetry = 2;

    KQWIPageInstallationFailed(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                               KQWIResources* resources, void* parentHandle);

    void setupPage() override;
    // Headline and reason are read anew at every show: the bundle export's last-error texts, or
    // the helper connection's for everything that went through the helper.
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using CViewContainer::setVisible;
    void valueChanged(VSTGUI::CControl* control) override;

    VSTGUI::CTextLabel* titleLabel = nullptr;
    VSTGUI::CTextLabel* line1Label = nullptr;
    VSTGUI::CTextLabel* line2Label = nullptr;
};
