#pragma once

#include "ui/KQWIPageBase.h"

// Page 1: the product name and "Get Started", which leads to the sign-in page; Return on the
// page, when it holds the focus, does the same.
class KQWIPageWelcome : public KQWIPageBase
{
public:
    KQWIPageWelcome(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                    KQWIResources* resources, void* parentHandle);

    static constexpr int resultGetStarted = 1;
    static constexpr int tagGetStarted = 1;

    void setupPage() override;
    void valueChanged(VSTGUI::CControl* control) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
};
