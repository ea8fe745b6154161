#include "platform/vstgui/CViewContainer.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFrame.h"

#include <algorithm>

namespace VSTGUI {

// Whether child takes the mouse at local, a point in its parent's coordinates.
static bool takesMouseAt(const CView* child, const CPoint& local)
{
    return child->isVisible() && child->getMouseEnabled() && child->getMouseableArea().pointInside(local);
}

CViewContainer::CViewContainer(const CRect& size) : CView(size) {}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other)
    , backgroundColor(other.backgroundColor)
    , backgroundOffset(other.backgroundOffset)
{}

CViewContainer::~CViewContainer()
{
    removeAll(true);
}

bool CViewContainer::addView(CView* view)
{
    return insertView(view, nullptr);
}

bool CViewContainer::addView(CView* view, CView* before)
{
    return insertView(view, before);
}

bool CViewContainer::insertView(CView* view, CView* before)
{
    if (view == nullptr || view->parent != nullptr || view == this)
        return false;
    // Appending is the common case: containers of thousands of rows are filled that way.
    if (before == nullptr)
        children.push_back(view);
    else
        children.insert(std::find(children.begin(), children.end(), before), view);
    view->parent = this;
    view->invalid();
    return true;
}

void CViewContainer::detach(CView* view)
{
    // Invalidating and telling the frame both need the parent link, so it is cut last.
    view->invalid();
    if (CFrame* frame = getFrame())
        frame->onViewRemoved(view);
    // Without this, later moves and the mouse-up would go to a view that may already be gone.
    if (mouseDownView == view)
        mouseDownView = nullptr;
    view->parent = nullptr;
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    // Views are mostly taken out last first, so the search starts at the end.
    auto found = std::find(children.rbegin(), children.rend(), view);
    if (found == children.rend())
        return false;
    children.erase(std::next(found).base());
    detach(view);
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    std::vector<CView*> removed;
    // The list is emptied first, so code that runs during the detaching finds no children here.
    removed.swap(children);
    for (CView* view : removed) {
        detach(view);
        if (withForget)
            view->forget();
    }
    return true;
}

bool CViewContainer::isChild(const CView* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(uint32_t index) const
{
    return index < children.size() ? children[index] : nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    CPoint local = where;
    local.offset(-getViewSize().left, -getViewSize().top);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* child = *it;
        if (!takesMouseAt(child, local))
            continue;
        if (deep)
            if (auto* container = dynamic_cast<CViewContainer*>(child))
                if (CView* inner = container->getViewAt(local, true))
                    return inner;
        return child;
    }
    return nullptr;
}

void CViewContainer::setBackgroundColor(const CColor& color)
{
    if (backgroundColor == color)
        return;
    backgroundColor = color;
    setDirty(true);
}

void CViewContainer::setBackgroundOffset(const CPoint& offset)
{
    if (backgroundOffset == offset)
        return;
    backgroundOffset = offset;
    setDirty(true);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    // A fully transparent colour is not painted, so what lies under the container shows through.
    if (backgroundColor.alpha != 0) {
        context->setFillColor(backgroundColor);
        context->drawRect(rect, kDrawFilled);
    }
    if (getBackground() != nullptr)
        getBackground()->draw(context, rect, backgroundOffset);
}

void CViewContainer::draw(CDrawContext* context)
{
    const CRect& size = getViewSize();
    drawBackgroundRect(context, size);
    context->saveGlobalState();
    context->setClipRect(size);
    // From here on children can draw with their own rectangles, which are relative to this corner.
    context->translate(size.getTopLeft());
    // Taken after the translation, because it is compared with the children's rectangles.
    const CRect clip = context->getClipRect();
    const float alpha = context->getGlobalAlpha();
    for (CView* child : children) {
        if (!child->isVisible() || !child->getViewSize().rectOverlap(clip))
            continue;
        // Alphas multiply down the tree: a child at 0.5 in a container drawn at 0.5 is drawn at
        // 0.25.
        context->setGlobalAlpha(alpha * child->getAlphaValue());
        child->draw(context);
        // Clears the mark even if an override of draw leaves it set. Children skipped above keep
        // theirs.
        child->markDirty(false);
    }
    context->setGlobalAlpha(alpha);
    context->restoreGlobalState();
    markDirty(false);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    CPoint local = where;
    local.offset(-getViewSize().left, -getViewSize().top);
    // A child may remove views while it handles the event: walk a copy.
    const std::vector<CView*> snapshot = children;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        CView* child = *it;
        if (!isChild(child) || !takesMouseAt(child, local))
            continue;
        CPoint point = local;
        const CMouseEventResult result = child->onMouseDown(point, buttons);
        if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented)
            continue;
        if (result == kMouseEventHandled && isChild(child))
            mouseDownView = child;
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    CView* view = mouseDownView;
    // Cleared before the call, so the tracking is over whatever the handler does.
    mouseDownView = nullptr;
    if (view == nullptr)
        return kMouseEventNotHandled;
    CPoint local = where;
    local.offset(-getViewSize().left, -getViewSize().top);
    // The extra reference keeps the view alive if its handler removes it from the container.
    view->remember();
    const CMouseEventResult result = view->onMouseUp(local, buttons);
    view->forget();
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (mouseDownView == nullptr)
        return kMouseEventNotHandled;
    CPoint local = where;
    local.offset(-getViewSize().left, -getViewSize().top);
    const CMouseEventResult result = mouseDownView->onMouseMoved(local, buttons);
    // This also gives up the mouse-up, which goes to mouseDownView only.
    if (result == kMouseMoveEventHandledButDontNeedMoreEvents)
        mouseDownView = nullptr;
    return result;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const CButtonState& buttons)
{
    CView* child = getViewAt(where);
    if (child == nullptr)
        return false;
    CPoint local = where;
    local.offset(-getViewSize().left, -getViewSize().top);
    return child->onWheel(local, axis, distance, buttons);
}

} // namespace VSTGUI
