/*
 * Flips a value between its minimum and maximum on a left click or on Return or Enter without
 * modifiers, and draws the bitmap half that matches; both inputs go through toggle(), which
 * encloses the change and its report in beginEdit() and endEdit().
 */
#include "platform/vstgui/COnOffButton.h"

#include "platform/vstgui/CBitmap.h"

namespace VSTGUI {

COnOffButton::COnOffButton(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                           int32_t style)
    : CControl(size, listener, tag, background)
    , style(style)
{}

void COnOffButton::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getBackground()) {
        // The offset skips the upper image: in a button 20 high, a value above 0.5 draws from y =
        // 20.
        const CCoord off = getValue() > 0.5f ? getHeight() : 0;
        bitmap->draw(context, getViewSize(), CPoint(0, off));
    }
    markDirty(false);
}

void COnOffButton::toggle()
{
    beginEdit();
    setValue(getValue() > 0.5f ? getMin() : getMax());
    invalid();
    valueChanged();
    endEdit();
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    toggle();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t COnOffButton::onKeyDown(VstKeyCode& keyCode)
{
    if (keyCode.modifier != 0 || (keyCode.virt != VKEY_RETURN && keyCode.virt != VKEY_ENTER))
        return -1;
    toggle();
    return 1;
}

} // namespace VSTGUI
