#pragma once

#include "platform/vstgui/CViewContainer.h"

namespace VSTGUI {

class CScrollbar;

// A view that shows part of a larger content area. Views added to it lie in the content; the
// scroll offset (positive towards the end of the content) moves them, as VSTGUI does, so a view
// added while scrolled is placed in the moved coordinates.
class CScrollView : public CViewContainer
{
public:
    enum CScrollViewStyle
    {
        kVerticalScrollbar = 1 << 1,
        kHorizontalScrollbar = 1 << 2,
        kDontDrawFrame = 1 << 3,
    };

    // One wheel unit scrolls this many points.
    static constexpr CCoord kWheelStep = 20;

    CScrollView(const CRect& size, const CRect& containerSize, int32_t style, CCoord scrollbarWidth = 16,
                CBitmap* background = nullptr);
    CScrollView(const CScrollView&) = delete;
    CScrollView& operator=(const CScrollView&) = delete;
    CView* newCopy() const override { return nullptr; }

    bool addView(CView* view) override;
    bool addView(CView* view, CView* before) override;
    bool removeView(CView* view, bool withForget = true) override;
    bool removeAll(bool withForget = true) override;
    uint32_t getNbContentViews() const;
    CView* getContentView(uint32_t index) const;

    virtual void setContainerSize(const CRect& containerSize, bool keepVisibleArea = false);
    const CRect& getContainerSize() const { return containerSize; }
    const CPoint& getScrollOffset() const { return scrollOffset; }
    virtual void setScrollOffset(const CPoint& offset);
    virtual void resetScrollOffset() { setScrollOffset(CPoint(0, 0)); }
    // rect in the content views' current coordinates.
    virtual void makeRectVisible(const CRect& rect);
    CScrollbar* getVerticalScrollbar() const { return verticalBar; }
    CScrollbar* getHorizontalScrollbar() const { return horizontalBar; }
    void setViewSize(const CRect& rect, bool invalid = true) override;
    int32_t getStyle() const { return style; }

    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

private:
    void layout();
    CPoint maximumOffset() const;
    void updateScrollbars();

    CViewContainer* content;
    CScrollbar* verticalBar = nullptr;
    CScrollbar* horizontalBar = nullptr;
    CRect containerSize;
    CPoint scrollOffset;
    int32_t style;
    CCoord scrollbarWidth;
};

} // namespace VSTGUI
