/*
 * Implements a momentary button whose value is at maximum only while it is held. A left press
 * opens an edit that lasts until the release, and moves in between switch the value as the pointer
 * leaves and re-enters. Return or Enter performs the whole cycle at once.
 */
#include "platform/vstgui/CKickButton.h"

#include "platform/vstgui/CBitmap.h"

namespace VSTGUI {

CKickButton::CKickButton(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                         const CPoint& offset)
    : CControl(size, listener, tag, background)
{
    setBackOffset(offset);
}

void CKickButton::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getBackground()) {
        CPoint where = getBackOffset();
        // Selects the lower image: for a button 20 high with no offset, drawing starts at 20 in
        // the bitmap instead of 0.
        if (getValue() > 0.5f)
            where.y += getHeight();
        bitmap->draw(context, getViewSize(), where);
    }
    markDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    pressed = true;
    beginEdit();
    setValue(getMax());
    valueChanged();
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!pressed || !buttons.isLeftButton())
        return kMouseEventNotHandled;
    // Leaving the area resets the value but not pressed, so dragging back in presses the button
    // again.
    const float inside = getMouseableArea().pointInside(where) ? getMax() : getMin();
    if (inside != getValue()) {
        setValue(inside);
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    if (!pressed)
        return kMouseEventNotHandled;
    pressed = false;
    // After a release outside, the value is already at minimum and isn't reported twice.
    if (getValue() != getMin()) {
        setValue(getMin());
        valueChanged();
        invalid();
    }
    endEdit();
    return kMouseEventHandled;
}

int32_t CKickButton::onKeyDown(VstKeyCode& keyCode)
{
    if (keyCode.modifier != 0 || (keyCode.virt != VKEY_RETURN && keyCode.virt != VKEY_ENTER))
        return -1;
    beginEdit();
    setValue(getMax());
    valueChanged();
    setValue(getMin());
    valueChanged();
    endEdit();
    return 1;
}

} // namespace VSTGUI
