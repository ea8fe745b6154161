/*
 * Swaps the background bitmap on mouse enter and exit, and returns both events as not handled so
 * that they are not consumed here.
 */
#include "ui/KQWIHoverKickButton.h"

using VSTGUI::CButtonState;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;

CMouseEventResult KQWIHoverKickButton::onMouseEntered(CPoint&, const CButtonState&)
{
    setBackground(hoverBitmap);
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult KQWIHoverKickButton::onMouseExited(CPoint&, const CButtonState&)
{
    setBackground(normalBitmap);
    return VSTGUI::kMouseEventNotHandled;
}
