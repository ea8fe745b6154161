/*
 * Scrolls by moving child views inside an inner container, which is itself a child of this view
 * beside the optional bars. The bars, the wheel, makeRectVisible() and changes of size all end in
 * setScrollOffset(), which limits the offset, shifts the children by the difference and updates
 * the bars. A bar knows its position only as a fraction from 0 to 1; maximumOffset() converts
 * between that and points.
 */
#include "platform/vstgui/CScrollView.h"

#include "platform/vstgui/CScrollbar.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CScrollView::CScrollView(const CRect& size, const CRect& containerSize, int32_t style, CCoord scrollbarWidth,
                         CBitmap* background)
    : CViewContainer(size)
    , content(new CViewContainer(CRect()))
    , containerSize(containerSize)
    , style(style)
    , scrollbarWidth(scrollbarWidth)
{
    setBackground(background);
    // The qualified call matters: this class's own addView() forwards to content and would try to
    // add content to itself.
    CViewContainer::addView(content);
    if (style & kVerticalScrollbar) {
        verticalBar = new CScrollbar(CRect(), CScrollbar::kVertical);
        // The fraction applies to the hidden length, not the whole content: with 300 points to
        // scroll, a value of 0.5 gives the offset 150.
        verticalBar->setScrollFunction(
            [this](float value) { setScrollOffset(CPoint(scrollOffset.x, std::round(value * maximumOffset().y))); });
        CViewContainer::addView(verticalBar);
    }
    if (style & kHorizontalScrollbar) {
        horizontalBar = new CScrollbar(CRect(), CScrollbar::kHorizontal);
        horizontalBar->setScrollFunction(
            [this](float value) { setScrollOffset(CPoint(std::round(value * maximumOffset().x), scrollOffset.y)); });
        CViewContainer::addView(horizontalBar);
    }
    layout();
}

void CScrollView::layout()
{
    const CCoord width = getWidth();
    const CCoord height = getHeight();
    const CCoord right = verticalBar != nullptr ? width - scrollbarWidth : width;
    const CCoord bottom = horizontalBar != nullptr ? height - scrollbarWidth : height;
    // Each bar takes its strip from the content: a view of 200 by 100 with two bars 16 wide leaves
    // 184 by 84, and the corner where the bars would meet stays free.
    content->setViewSize(CRect(0, 0, right, bottom), false);
    if (verticalBar != nullptr)
        verticalBar->setViewSize(CRect(right, 0, width, bottom), false);
    if (horizontalBar != nullptr)
        horizontalBar->setViewSize(CRect(0, bottom, right, height), false);
    // Needs the new content size, since a larger view leaves less to scroll and the old offset may
    // now lie past the end.
    setScrollOffset(scrollOffset);
    updateScrollbars();
}

void CScrollView::setViewSize(const CRect& rect, bool invalidate)
{
    // The base class stores the new size first because layout() reads it through getWidth() and
    // getHeight().
    CViewContainer::setViewSize(rect, invalidate);
    layout();
}

bool CScrollView::addView(CView* view)
{
    return content->addView(view);
}

bool CScrollView::addView(CView* view, CView* before)
{
    return content->addView(view, before);
}

bool CScrollView::removeView(CView* view, bool withForget)
{
    return content->removeView(view, withForget);
}

bool CScrollView::removeAll(bool withForget)
{
    return content->removeAll(withForget);
}

uint32_t CScrollView::getNbContentViews() const
{
    return content->getNbViews();
}

CView* CScrollView::getContentView(uint32_t index) const
{
    return content->getView(index);
}

CPoint CScrollView::maximumOffset() const
{
    // Content smaller than the view gives 0 rather than a negative maximum, which std::clamp in
    // setScrollOffset() could not take as its upper bound.
    return CPoint(std::max(0.0, containerSize.getWidth() - content->getWidth()),
                  std::max(0.0, containerSize.getHeight() - content->getHeight()));
}

void CScrollView::setContainerSize(const CRect& newSize, bool)
{
    containerSize = newSize;
    setScrollOffset(scrollOffset);
    updateScrollbars();
    invalid();
}

void CScrollView::setScrollOffset(const CPoint& offset)
{
    const CPoint most = maximumOffset();
    const CPoint wanted(std::clamp(std::round(offset.x), 0.0, most.x), std::clamp(std::round(offset.y), 0.0, most.y));
    // Children already carry the previous offset in their coordinates, so just the difference is
    // applied: going from 30 to 50 moves a child from y = 10 to y = -10.
    const CPoint diff = wanted - scrollOffset;
    scrollOffset = wanted;
    if (diff.x != 0 || diff.y != 0) {
        for (uint32_t i = 0; i < content->getNbViews(); ++i) {
            CView* child = content->getView(i);
            CRect rect = child->getViewSize();
            CRect area = child->getMouseableArea();
            // Compared before the child moves. An area that differs from the view rectangle is
            // shifted by the same amount and set after the view size, so it keeps its place
            // relative to the child.
            const bool areaFollows = area == rect;
            rect.offset(-diff.x, -diff.y);
            area.offset(-diff.x, -diff.y);
            child->setViewSize(rect, false);
            if (!areaFollows)
                child->setMouseableArea(area);
        }
        content->invalid();
    }
    // Runs even when nothing moved, because a bar may have reported a value that rounds to the
    // current offset and must be set back to match it.
    updateScrollbars();
}

// Setting a bar's value here doesn't call its scroll function, which runs from
// CScrollbar::scrollTo() alone, so offset and bar can't trigger each other endlessly.
void CScrollView::updateScrollbars()
{
    const CPoint most = maximumOffset();
    if (verticalBar != nullptr) {
        const double h = containerSize.getHeight();
        // A view 100 high on content 400 high gives a share of 0.25. Content without height counts
        // as fully visible, which also avoids the division by zero.
        verticalBar->setVisibleShare(h > 0 ? content->getHeight() / h : 1.0);
        verticalBar->setValue(most.y > 0 ? static_cast<float>(scrollOffset.y / most.y) : 0.0f);
    }
    if (horizontalBar != nullptr) {
        const double w = containerSize.getWidth();
        horizontalBar->setVisibleShare(w > 0 ? content->getWidth() / w : 1.0);
        horizontalBar->setValue(most.x > 0 ? static_cast<float>(scrollOffset.x / most.x) : 0.0f);
    }
}

void CScrollView::makeRectVisible(const CRect& rect)
{
    CRect wanted = rect;
    // Adding the offset gives a position independent of scrolling: a child at y = -10 while
    // scrolled by 30 lies at 20 in the content.
    wanted.offset(scrollOffset.x, scrollOffset.y);
    CPoint offset = scrollOffset;
    // A rectangle already in view leaves the offset alone. One below scrolls just far enough, but
    // its top stays in sight if it is taller than the view: from offset 0 with a height of 100,
    // 150 to 200 gives 100, while 150 to 300 gives min(150, 200) = 150.
    if (wanted.top < offset.y)
        offset.y = wanted.top;
    else if (wanted.bottom > offset.y + content->getHeight())
        offset.y = std::min(wanted.top, wanted.bottom - content->getHeight());
    if (wanted.left < offset.x)
        offset.x = wanted.left;
    else if (wanted.right > offset.x + content->getWidth())
        offset.x = std::min(wanted.left, wanted.right - content->getWidth());
    setScrollOffset(offset);
}

bool CScrollView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                          const CButtonState& buttons)
{
    // The container gets the event first, and this view scrolls only if it was not handled there.
    if (CViewContainer::onWheel(where, axis, distance, buttons))
        return true;
    // A positive distance turns the wheel away from the user: towards the start.
    const CCoord step = -static_cast<CCoord>(distance) * kWheelStep;
    // Returns true even when the offset is already at its limit, so the wheel event counts as
    // handled at either end. Without a bar for the axis it is left unhandled.
    if (axis == kMouseWheelAxisY && verticalBar != nullptr) {
        setScrollOffset(CPoint(scrollOffset.x, scrollOffset.y + step));
        return true;
    }
    if (axis == kMouseWheelAxisX && horizontalBar != nullptr) {
        setScrollOffset(CPoint(scrollOffset.x + step, scrollOffset.y));
        return true;
    }
    return false;
}

} // namespace VSTGUI
