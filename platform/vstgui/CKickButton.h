#pragma once

#include "platform/vstgui/CControl.h"

namespace VSTGUI {

// A push button: 1.0 reported when pressed, 0.0 when released. Its bitmap holds the released
// image above the pressed one, each as high as the button.
class CKickButton : public CControl
{
public:
    CKickButton(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                const CPoint& offset = CPoint(0, 0));
    CKickButton(const CKickButton& other) = default;
    CView* newCopy() const override { return new CKickButton(*this); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;

private:
    // Moves and the release count only after a press on the button itself.
    bool pressed = false;
};

} // namespace VSTGUI
