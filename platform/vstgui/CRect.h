/*
 * Stores a rectangle as its four edges and computes width, height and size from them on demand.
 * The constructors don't sort the edges, so a width or height can be negative, which isEmpty()
 * counts as empty.
 */
#pragma once

#include "platform/vstgui/CPoint.h"

namespace VSTGUI {

// An axis-aligned rectangle; left and top belong to it, right and bottom do not.
struct CRect
{
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    CRect() = default;
    CRect(CCoord left, CCoord top, CCoord right, CCoord bottom) : left(left), top(top), right(right), bottom(bottom) {}
    // The second argument is a size, not the opposite corner: origin (10, 20) with size (30, 40)
    // gives right = 40 and bottom = 60.
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x)
        , top(origin.y)
        , right(origin.x + size.x)
        , bottom(origin.y + size.y)
    {}

    CCoord getWidth() const { return right - left; }
    CCoord getHeight() const { return bottom - top; }
    CRect& setWidth(CCoord width);
    CRect& setHeight(CCoord height);
    CPoint getTopLeft() const { return {left, top}; }
    CPoint getSize() const { return {getWidth(), getHeight()}; }
    CRect& setTopLeft(const CPoint& point);
    CRect& offset(CCoord dx, CCoord dy);
    CRect& moveTo(CCoord x, CCoord y);
    CRect& inset(CCoord dx, CCoord dy);
    CRect& extend(CCoord dx, CCoord dy) { return inset(-dx, -dy); }
    // The intersection with other; an empty rectangle when they do not overlap.
    CRect& bound(const CRect& other);
    CRect& unite(const CRect& other);
    bool pointInside(const CPoint& point) const;
    bool rectOverlap(const CRect& other) const;
    // One flat direction is enough: (5, 5, 5, 9) is empty although it is 4 high.
    bool isEmpty() const { return right <= left || bottom <= top; }
    // Compares the coordinates exactly, without a tolerance, so rectangles that differ by a
    // rounding error are unequal.
    bool operator==(const CRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const CRect& other) const { return !(*this == other); }
};

} // namespace VSTGUI
