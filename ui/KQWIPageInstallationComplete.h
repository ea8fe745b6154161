#pragma once

#include "ui/KQWIPageBase.h"

namespace VSTGUI {
class CFrame;
class CTextLabel;
} // namespace VSTGUI

// Page 9: an installation or export ended well; "Build Another" reports 0, "Exit" 1.
class KQWIPageInstallationComplete : public KQWIPageBase
{
public:
    static constexpr int resultBuildAnother = 0;
    static constexpr int resultExit = 1;
    static constexpr int tagBuildAnother = 0;
    static constexpr int tagExit = 1;

    KQWIPageInstallationComplete(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                                 KQWIResources* resources, void* parentHandle);

    void setupPage() override;
    // The headline follows the data's installation type at every show.
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using CViewContainer::setVisible;
    void valueChanged(VSTGUI::CControl* control) override;

    VSTGUI::CTextLabel* titleLabel = nullptr;
};
