/*
 * Changes rectangles in place and tests them: moving keeps the size, resizing keeps the top left
 * corner, and the modifying methods return the rectangle itself so that calls can be chained.
 */
#include "platform/vstgui/CRect.h"

#include <algorithm>

namespace VSTGUI {

CRect& CRect::setWidth(CCoord width)
{
    right = left + width;
    return *this;
}

CRect& CRect::setHeight(CCoord height)
{
    bottom = top + height;
    return *this;
}

CRect& CRect::setTopLeft(const CPoint& point)
{
    return moveTo(point.x, point.y);
}

CRect& CRect::offset(CCoord dx, CCoord dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
}

CRect& CRect::moveTo(CCoord x, CCoord y)
{
    return offset(x - left, y - top);
}

CRect& CRect::inset(CCoord dx, CCoord dy)
{
    // Both sides move, so the width shrinks by twice dx: 0 to 10 inset by 2 gives 2 to 8.
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
}

CRect& CRect::bound(const CRect& other)
{
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    // Without overlap the edges meet or cross, so the result is reset to zeros rather than left
    // with a negative size.
    if (isEmpty())
        *this = CRect();
    return *this;
}

CRect& CRect::unite(const CRect& other)
{
    // An empty rectangle adds nothing, so its position cannot stretch the result.
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return *this = other;
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
    return *this;
}

bool CRect::pointInside(const CPoint& point) const
{
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
}

bool CRect::rectOverlap(const CRect& other) const
{
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

} // namespace VSTGUI
