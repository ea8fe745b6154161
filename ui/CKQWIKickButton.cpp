#include "ui/CKQWIKickButton.h"

#include "ui/CKQWITitledButtonInternal.h"
#include "base/KQUtils.h"

using VSTGUI::CButtonState;
using VSTGUI::CColor;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;

CKQWIKickButton::CKQWIKickButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                                 const char* title, VSTGUI::CViewContainer* container, VSTGUI::CHoriTxtAlign align,
                                 VSTGUI::CFontDesc* font, bool visible)
    : CKickButton(size, listener, tag, nullptr, CPoint(0, 0))
    , titleLabel(new VSTGUI::CTextLabel(size, title, nullptr, 0))
    , normalBackColor(12, 191, 242, 255)
    , hoverBackColor(86, 207, 255, 255)
    , normalFontColor(255, 255, 255, 255)
    , hoverFontColor(255, 255, 255, 255)
    , frameColor(0, 0, 0, 0)
    , leaveTime(static_cast<uint32_t>(kq_ticks()))
{
    addTitleLabel(this, CColor(12, 191, 242, 255), container, align, font);
    setVisible(visible);
}

void CKQWIKickButton::setVisible(bool state)
{
    titleLabel->setVisible(state);
    CKickButton::setVisible(state);
}

CMouseEventResult CKQWIKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The base class doesn't see the press, so neither the value nor the listener is touched.
    if (locked)
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return CKickButton::onMouseDown(where, buttons);
}

CMouseEventResult CKQWIKickButton::onMouseEntered(CPoint&, const CButtonState&)
{
    enterHover(this);
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult CKQWIKickButton::onMouseExited(CPoint&, const CButtonState&)
{
    leaveHover(this);
    return VSTGUI::kMouseEventNotHandled;
}
