#include "ui/CKQHoverTextLabel.h"

#include "base/KQUtils.h"

using VSTGUI::CButtonState;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;

CKQHoverTextLabel::CKQHoverTextLabel(const VSTGUI::CRect& size, const char* text, const char* info, VSTGUI::CBitmap*,
                                     int32_t)
    : CTextLabel(size, text, nullptr, 0)
    , leaveTime(static_cast<uint32_t>(kq_ticks()))
    , info(info != nullptr ? info : "")
{}

CMouseEventResult CKQHoverTextLabel::onMouseEntered(CPoint&, const CButtonState&)
{
    hovered = true;
    if (onHoverEnter != nullptr && onHoverEnterContext != nullptr)
        onHoverEnter(onHoverEnterContext, this);
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult CKQHoverTextLabel::onMouseExited(CPoint&, const CButtonState&)
{
    hovered = false;
    leaveTime = static_cast<uint32_t>(kq_ticks());
    if (onHoverLeave != nullptr && onHoverLeaveContext != nullptr)
        onHoverLeave(onHoverLeaveContext, this);
    return VSTGUI::kMouseEventNotHandled;
}
