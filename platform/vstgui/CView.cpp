#include "platform/vstgui/CView.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"

namespace VSTGUI {

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::CView(const CView& other)
    : CBaseObject(other)
    , size(other.size)
    , mouseableArea(other.mouseableArea)
    , background(other.background)
    , alphaValue(other.alphaValue)
    , visible(other.visible)
    , mouseEnabled(other.mouseEnabled)
    , wantsFocusFlag(other.wantsFocusFlag)
{
    if (background != nullptr)
        background->remember();
}

CView::~CView()
{
    if (background != nullptr)
        background->forget();
}

void CView::draw(CDrawContext* context)
{
    if (background != nullptr)
        background->draw(context, size);
    dirty = false;
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&)
{
    return false;
}

int32_t CView::onKeyDown(VstKeyCode&)
{
    return -1;
}
int32_t CView::onKeyUp(VstKeyCode&)
{
    return -1;
}

void CView::setVisible(bool state)
{
    if (visible == state)
        return;
    // Invalidate while visible, so that both showing and hiding repaint the area.
    if (visible)
        invalid();
    visible = state;
    if (visible)
        invalid();
}

void CView::setDirty(bool state)
{
    dirty = state;
    if (state)
        invalid();
}

void CView::invalidRect(const CRect& rect)
{
    if (!visible)
        return;
    // Each container shows only what lies inside it, and nothing while it is hidden: a view
    // scrolled out of sight asks for no repaint.
    CRect area = rect;
    const CView* root = this;
    for (const CView* container = parent; container != nullptr; container = container->parent) {
        if (!container->visible)
            return;
        area.offset(container->size.left, container->size.top);
        area.bound(container->size);
        if (area.isEmpty())
            return;
        root = container;
    }
    if (auto* frame = dynamic_cast<CFrame*>(const_cast<CView*>(root)))
        frame->invalidateFrameRect(area);
}

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    if (rect == size)
        return;
    // The old area is invalidated before the size changes and the new one after it, so a moved
    // view leaves no stale picture behind.
    if (invalidate)
        invalid();
    // This must be compared before size is overwritten, or the mouse area would no longer match
    // and would stay behind.
    if (mouseableArea == size)
        mouseableArea = rect;
    size = rect;
    if (invalidate)
        invalid();
}

void CView::setBackground(CBitmap* bitmap)
{
    if (bitmap == background)
        return;
    if (bitmap != nullptr)
        bitmap->remember();
    if (background != nullptr)
        background->forget();
    background = bitmap;
    setDirty(true);
}

void CView::setAlphaValue(float alpha)
{
    if (alphaValue == alpha)
        return;
    alphaValue = alpha;
    // Drawing in this class does not use the alpha; the parent container multiplies it into the
    // context's alpha before it draws the view.
    invalid();
}

CFrame* CView::getFrame() const
{
    const CView* root = this;
    while (root->parent != nullptr)
        root = root->parent;
    // The topmost view need not be a frame; for a container tree that is not attached the cast
    // gives null.
    return dynamic_cast<CFrame*>(const_cast<CView*>(root));
}

CPoint& CView::localToFrame(CPoint& point) const
{
    // Starts at the parent, since the point is already relative to it. With a container at 10,20
    // in a frame at 0,0, the point 5,5 becomes 15,25.
    for (const CView* container = parent; container != nullptr; container = container->parent)
        point.offset(container->size.left, container->size.top);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    for (const CView* container = parent; container != nullptr; container = container->parent)
        point.offset(-container->size.left, -container->size.top);
    return point;
}

bool CView::isDescendantOf(const CView* ancestor) const
{
    for (const CView* view = this; view != nullptr; view = view->parent)
        if (view == ancestor)
            return true;
    return false;
}

} // namespace VSTGUI
