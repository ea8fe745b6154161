#pragma once

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/SharedPointer.h"

// A kick button that shows its hover bitmap while the mouse is over it; each bitmap holds the
// released image above the pressed one.
class KQWIHoverKickButton : public VSTGUI::CKickButton
{
public:
    using CKickButton::CKickButton;
    KQWIHoverKickButton(const KQWIHoverKickButton& other) = default;
    CView* newCopy() const override { return new KQWIHoverKickButton(*this); }

    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    VSTGUI::SharedPointer<VSTGUI::CBitmap> normalBitmap;
    VSTGUI::SharedPointer<VSTGUI::CBitmap> hoverBitmap;
};
