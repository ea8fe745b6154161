#pragma once

#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/SharedPointer.h"

#include <cstdint>
#include <string>

namespace VSTGUI {
class CViewContainer;
}

// A switch that draws nothing itself; its title label, under it in the container, shows the
// title and changes colour under the mouse while hovering is enabled.
class CKQWIOnOffButton : public VSTGUI::COnOffButton
{
public:
    using HoverCallback = void (*)(void* context, CKQWIOnOffButton* control);

    // Adds the title label, then the button, to container.
    CKQWIOnOffButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag, const char* title,
                     VSTGUI::CViewContainer* container, VSTGUI::CHoriTxtAlign align, VSTGUI::CFontDesc* font,
                     bool visible);
    CKQWIOnOffButton(const CKQWIOnOffButton& other) = default;
    CView* newCopy() const override { return new CKQWIOnOffButton(*this); }

    void setVisible(bool state) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    // Restores the normal colours also while hovering is not enabled.
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    VSTGUI::SharedPointer<VSTGUI::CTextLabel> titleLabel;
    VSTGUI::CColor normalBackColor;
    VSTGUI::CColor hoverBackColor;
    VSTGUI::CColor normalFontColor;
    VSTGUI::CColor hoverFontColor;
    VSTGUI::CColor frameColor;
    bool hovered = false;
    uint32_t leaveTime = 0;
    bool locked = false;
    std::string info;
    HoverCallback onHoverEnter = nullptr;
    void* onHoverEnterContext = nullptr;
    HoverCallback onHoverLeave = nullptr;
    void* onHoverLeaveContext = nullptr;
    bool hoverEnabled = true;
};
