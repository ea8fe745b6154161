/*
 * Turns mouse input on a track into a value from 0 to 1 and draws a scroller placed by that value
 * and sized by the visible share. Drawing, hit testing and dragging all take the geometry from
 * getScrollerRect(), so they agree on where the scroller is. Changes by the user pass through
 * scrollTo(), which informs the owner through onScroll.
 */
#include "platform/vstgui/CScrollbar.h"

#include "platform/vstgui/CDrawContext.h"

#include <algorithm>

namespace VSTGUI {

CScrollbar::CScrollbar(const CRect& size, ScrollbarDirection direction)
    : CControl(size, nullptr, -1, nullptr)
    , direction(direction)
{}

void CScrollbar::setScrollerColor(const CColor& color)
{
    scrollerColor = color;
    setDirty(true);
}

void CScrollbar::setFrameColor(const CColor& color)
{
    frameColor = color;
    setDirty(true);
}

void CScrollbar::setBackgroundColor(const CColor& color)
{
    backgroundColor = color;
    setDirty(true);
}

void CScrollbar::setVisibleShare(double share)
{
    visibleShare = std::clamp(share, 0.0, 1.0);
    setDirty(true);
}

CRect CScrollbar::getScrollerRect() const
{
    CRect track = getViewSize();
    track.inset(2, 2);
    const bool vertical = direction == kVertical;
    const CCoord length = vertical ? track.getHeight() : track.getWidth();
    // The scroller is at least 20 long so that it can still be grabbed, yet no longer than the
    // track. On a track of 200 with a share of 0.05, the computed 10 becomes 20, and a value of
    // 0.5 starts it at (200 - 20) * 0.5 = 90.
    const CCoord scroller = std::min(length, std::max(length * visibleShare, 20.0));
    const CCoord start = (length - scroller) * getValueNormalized();
    if (vertical)
        return CRect(track.left, track.top + start, track.right, track.top + start + scroller);
    return CRect(track.left + start, track.top, track.left + start + scroller, track.bottom);
}

void CScrollbar::draw(CDrawContext* context)
{
    const CRect& size = getViewSize();
    context->setFillColor(backgroundColor);
    context->setFrameColor(frameColor);
    context->setLineWidth(1);
    context->drawRect(size, frameColor.alpha != 0 ? kDrawFilledAndStroked : kDrawFilled);
    const CRect scroller = getScrollerRect();
    // Half the thickness as corner radius makes the ends semicircles.
    const CCoord thickness = direction == kVertical ? scroller.getWidth() : scroller.getHeight();
    context->setFillColor(scrollerColor);
    context->drawRoundRect(scroller, thickness / 2, kDrawFilled);
    markDirty(false);
}

CCoord CScrollbar::along(const CPoint& point) const
{
    return direction == kVertical ? point.y : point.x;
}

void CScrollbar::scrollTo(float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    // Tested after clamping, so dragging on past an end doesn't call onScroll again with the same
    // value.
    if (value == getValue())
        return;
    // Stored before the callback, because CScrollView sets the bar's value again from its rounded
    // offset, and that later value has to win.
    setValue(value);
    if (onScroll)
        onScroll(value);
}

CMouseEventResult CScrollbar::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton() || visibleShare >= 1.0)
        return kMouseEventHandled;
    const CRect scroller = getScrollerRect();
    if (!scroller.pointInside(where)) {
        // A click on the track moves one visible share towards it.
        const bool before = along(where) < along(scroller.getTopLeft());
        // The value spans only the hidden part, so one visible share is a larger step in it: 0.25
        // gives 0.25 / 0.75, a third of the range. The check for a share of 1 above keeps the
        // divisor from being zero.
        const float step = static_cast<float>(visibleShare / (1.0 - visibleShare));
        scrollTo(getValue() + (before ? -step : step));
    }
    // A click on the track also starts a drag, and the start value is read after the step so that
    // the drag continues from the new position.
    dragging = true;
    dragStart = along(where);
    dragStartValue = getValue();
    return kMouseEventHandled;
}

CMouseEventResult CScrollbar::onMouseMoved(CPoint& where, const CButtonState&)
{
    if (!dragging)
        return kMouseEventNotHandled;
    const CRect scroller = getScrollerRect();
    CRect track = getViewSize();
    track.inset(2, 2);
    const CCoord free =
        direction == kVertical ? track.getHeight() - scroller.getHeight() : track.getWidth() - scroller.getWidth();
    // Movement counts from where the drag began, so the scroller doesn't jump to the pointer: 75
    // points along 150 free ones add 0.5. A scroller that fills the track leaves nothing to divide
    // by.
    if (free > 0)
        scrollTo(dragStartValue + static_cast<float>((along(where) - dragStart) / free));
    return kMouseEventHandled;
}

CMouseEventResult CScrollbar::onMouseUp(CPoint&, const CButtonState&)
{
    dragging = false;
    return kMouseEventHandled;
}

} // namespace VSTGUI
