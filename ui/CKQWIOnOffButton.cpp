#include "ui/CKQWIOnOffButton.h"

#include "ui/CKQWITitledButtonInternal.h"
#include "base/KQUtils.h"

using VSTGUI::CButtonState;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;

CKQWIOnOffButton::CKQWIOnOffButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                                   const char* title, VSTGUI::CViewContainer* container, VSTGUI::CHoriTxtAlign align,
                                   VSTGUI::CFontDesc* font, bool visible)
    : COnOffButton(size, listener, tag, nullptr, 0)
    , titleLabel(new VSTGUI::CTextLabel(size, title, nullptr, 0))
    , normalBackColor(0, 0, 0, 0)
    , hoverBackColor(0, 0, 0, 0)
    , normalFontColor(255, 255, 255, 255)
    , hoverFontColor(86, 207, 255, 255)
    , frameColor(0, 0, 0, 0)
    , leaveTime(static_cast<uint32_t>(kq_ticks()))
{
    addTitleLabel(this, VSTGUI::kTransparentCColor, container, align, font);
    setVisible(visible);
}

void CKQWIOnOffButton::setVisible(bool state)
{
    titleLabel->setVisible(state);
    COnOffButton::setVisible(state);
}

CMouseEventResult CKQWIOnOffButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Returning before the base class keeps the switch in its present state.
    if (locked)
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return COnOffButton::onMouseDown(where, buttons);
}

CMouseEventResult CKQWIOnOffButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    return COnOffButton::onMouseMoved(where, buttons);
}

CMouseEventResult CKQWIOnOffButton::onMouseEntered(CPoint&, const CButtonState&)
{
    if (!hoverEnabled)
        return VSTGUI::kMouseEventNotHandled;
    enterHover(this);
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult CKQWIOnOffButton::onMouseExited(CPoint&, const CButtonState&)
{
    leaveHover(this);
    return VSTGUI::kMouseEventNotHandled;
}
