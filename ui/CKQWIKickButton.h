#pragma once

#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/SharedPointer.h"

#include <cstdint>
#include <string>

namespace VSTGUI {
class CViewContainer;
}

// A push button that draws nothing itself: its title label, made with the same rectangle and
// lying under it in the container, shows the title and changes colour under the mouse. Pages
// set the colour fields directly and apply them to the label themselves.
class CKQWIKickButton : public VSTGUI::CKickButton
{
public:
    // A callback runs only when both it and its context are set.
    using HoverCallback = void (*)(void* context, CKQWIKickButton* control);

    // Adds the title label, then the button, to container.
    CKQWIKickButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag, const char* title,
                    VSTGUI::CViewContainer* container, VSTGUI::CHoriTxtAlign align, VSTGUI::CFontDesc* font,
                    bool visible);
    // The copy shares the title label.
    CKQWIKickButton(const CKQWIKickButton& other) = default;
    CView* newCopy() const override { return new CKQWIKickButton(*this); }

    void setVisible(bool state) override;
    // A locked button takes the click and does nothing.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    VSTGUI::SharedPointer<VSTGUI::CTextLabel> titleLabel;
    VSTGUI::CColor normalBackColor;
    VSTGUI::CColor hoverBackColor;
    VSTGUI::CColor normalFontColor;
    VSTGUI::CColor hoverFontColor;
    VSTGUI::CColor frameColor;
    bool hovered = false;
    // kq_ticks milliseconds of the last exit.
    uint32_t leaveTime = 0;
    bool locked = false;
    std::string info;
    HoverCallback onHoverEnter = nullptr;
    void* onHoverEnterContext = nullptr;
    HoverCallback onHoverLeave = nullptr;
    void* onHoverLeaveContext = nullptr;
};
