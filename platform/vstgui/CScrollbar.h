#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CControl.h"

#include <functional>

namespace VSTGUI {

// The bar of a scroll view: a track with a scroller whose length is the visible part of the
// content. Its value (0 to 1) is the scroll position; dragging the scroller or clicking the
// track changes it and calls the scroll function.
class CScrollbar : public CControl
{
public:
    enum ScrollbarDirection
    {
        kHorizontal,
        kVertical,
    };

    CScrollbar(const CRect& size, ScrollbarDirection direction);
    CScrollbar(const CScrollbar& other) = default;
    CView* newCopy() const override { return new CScrollbar(*this); }

    void setScrollerColor(const CColor& color);
    const CColor& getScrollerColor() const { return scrollerColor; }
    void setFrameColor(const CColor& color);
    const CColor& getFrameColor() const { return frameColor; }
    void setBackgroundColor(const CColor& color);
    const CColor& getBackgroundColor() const { return backgroundColor; }
    ScrollbarDirection getDirection() const { return direction; }

    // The share of the content that is visible, 0 to 1.
    void setVisibleShare(double share);
    void setScrollFunction(std::function<void(float)> function) { onScroll = std::move(function); }
    CRect getScrollerRect() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

private:
    CCoord along(const CPoint& point) const;
    void scrollTo(float value);

    ScrollbarDirection direction;
    CColor scrollerColor = CColor(128, 128, 128, 255);
    CColor frameColor = kBlackCColor;
    CColor backgroundColor = kTransparentCColor;
    double visibleShare = 1.0;
    bool dragging = false;
    CCoord dragStart = 0;
    float dragStartValue = 0;
    std::function<void(float)> onScroll;
};

} // namespace VSTGUI
