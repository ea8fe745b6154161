/*
 * Routes input, focus and repaints between a native host and the view tree. Mouse events refresh a
 * stored chain of views under the pointer, and the difference between the old and new chain yields
 * exit and enter calls. Keys start at the focus view and climb its parents. Invalidated areas are
 * merged into one rectangle, and the host, if there is one, is told as well. The chain and the
 * focus are plain pointers, so a view has to be reported through onViewRemoved while its parent
 * links are still intact.
 */
#include "platform/vstgui/CFrame.h"

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/IPlatformViewHost.h"

#include <algorithm>

namespace VSTGUI {

CFrame::CFrame(const CRect& size, VSTGUIEditorInterface* editor) : CViewContainer(size), editor(editor) {}

CFrame::~CFrame()
{
    mouseViews.clear();
    focusView = nullptr;
    if (host != nullptr)
        host->frameDetached(this);
    removeAll(true);
}

bool CFrame::open(void* parent, PlatformType)
{
    if (opened)
        return false;
    // The void pointer is cast back unchecked, so it must have been made from an IPlatformViewHost
    // pointer; null opens the frame off-screen.
    host = static_cast<IPlatformViewHost*>(parent);
    opened = true;
    if (host != nullptr)
        host->frameAttached(this);
    invalid();
    return true;
}

void CFrame::close()
{
    mouseViews.clear();
    focusView = nullptr;
    if (host != nullptr)
        host->frameDetached(this);
    // With host cleared, invalidations during removeAll no longer reach it, and the destructor
    // doesn't report the detachment a second time.
    host = nullptr;
    opened = false;
    removeAll(true);
    // This can delete the frame, so nothing may touch a member after it.
    forget();
}

void CFrame::idle()
{
    // Dirty views already asked for their repaint; a host paints at its next pass.
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // setClipRect can only narrow the clip, so the saved state is what gives the caller its wider
    // clip back.
    context->saveGlobalState();
    context->setClipRect(updateRect);
    draw(context);
    context->restoreGlobalState();
}

CRect CFrame::takeInvalidRect()
{
    CRect area = invalidArea;
    invalidArea = CRect();
    return area;
}

void CFrame::invalidateFrameRect(const CRect& rect)
{
    CRect area = rect;
    area.bound(getViewSize());
    if (area.isEmpty())
        return;
    // The area accumulates even without a host, which is how an off-screen caller finds it through
    // takeInvalidRect.
    invalidArea.unite(area);
    if (host != nullptr)
        host->invalidateRect(area);
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView)
        return;
    adoptFocusView(view);
    // The old view's looseFocus may have moved the focus on.
    if (view != nullptr && focusView == view)
        view->takeFocus();
}

void CFrame::adoptFocusView(CView* view)
{
    if (view == focusView)
        return;
    CView* old = focusView;
    // Stored before looseFocus runs, so that a releaseFocusView call from the old view no longer
    // matches and can't clear the new focus.
    focusView = view;
    if (old != nullptr)
        old->looseFocus();
}

void CFrame::releaseFocusView(CView* view)
{
    if (focusView == view)
        focusView = nullptr;
}

std::vector<CView*> CFrame::viewsAt(const CPoint& where) const
{
    std::vector<CView*> views;
    const CViewContainer* container = this;
    CPoint point = where;
    while (container != nullptr) {
        CView* child = container->getViewAt(point, false);
        if (child == nullptr)
            break;
        views.push_back(child);
        // getViewAt takes a point in the coordinates that the container's own rectangle uses, so
        // the shift lags one level behind. With the frame at 0,0 and a child container at 10,20,
        // the point 15,25 reaches that child unchanged and becomes 5,5 for a container inside it.
        point.offset(-container->getViewSize().left, -container->getViewSize().top);
        container = dynamic_cast<const CViewContainer*>(child);
    }
    return views;
}

void CFrame::updateMouseViews(const CPoint& where, const CButtonState& buttons)
{
    const std::vector<CView*> current = viewsAt(where);
    const std::vector<CView*> old = mouseViews;
    // Updated before any handler runs, so removals made by handlers trim the new chain. If the
    // chain goes from A, B to A, C, then B is exited, C is entered and A hears nothing.
    mouseViews = current;
    // Handlers may change the tree; every call checks that its view is still under the mouse
    // or was under it.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        CView* view = *it;
        if (std::find(current.begin(), current.end(), view) != current.end())
            continue;
        if (!view->isDescendantOf(this))
            continue;
        CPoint point = where;
        view->frameToLocal(point);
        view->onMouseExited(point, buttons);
    }
    for (CView* view : current) {
        if (std::find(old.begin(), old.end(), view) != old.end())
            continue;
        // An earlier handler may have removed this view; current still lists it, but onViewRemoved
        // has taken it out of mouseViews.
        if (std::find(mouseViews.begin(), mouseViews.end(), view) == mouseViews.end())
            continue;
        CPoint point = where;
        view->frameToLocal(point);
        view->onMouseEntered(point, buttons);
    }
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    updateMouseViews(where, buttons);
    // The chain holds every level under the pointer, so a press on a child of the focus view keeps
    // the focus, while a press elsewhere drops it before the press is delivered.
    if (focusView != nullptr && focusView != this
        && std::find(mouseViews.begin(), mouseViews.end(), focusView) == mouseViews.end())
        setFocusView(nullptr);
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult result = CViewContainer::onMouseUp(where, buttons);
    updateMouseViews(where, buttons);
    return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    CMouseEventResult result = CViewContainer::onMouseMoved(where, buttons);
    updateMouseViews(where, buttons);
    if (result == kMouseEventHandled || result == kMouseMoveEventHandledButDontNeedMoreEvents)
        return result;
    // Without a pressed view, the views under the mouse hear the move, the deepest first.
    const std::vector<CView*> views = mouseViews;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (!(*it)->isDescendantOf(this))
            continue;
        CPoint point = where;
        (*it)->frameToLocal(point);
        result = (*it)->onMouseMoved(point, buttons);
        if (result == kMouseEventHandled)
            return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    const std::vector<CView*> old = mouseViews;
    mouseViews.clear();
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        if (!(*it)->isDescendantOf(this))
            continue;
        CPoint point = where;
        (*it)->frameToLocal(point);
        (*it)->onMouseExited(point, buttons);
    }
    return kMouseEventHandled;
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const CButtonState& buttons)
{
    // Each container hands the wheel to the child under the mouse and scroll views use what
    // their content leaves unused.
    return CViewContainer::onWheel(where, axis, distance, buttons);
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
    // Stops short of the frame, because calling onKeyDown on it would enter this same function
    // again without end.
    for (CView* view = focusView; view != nullptr && view != this; view = view->getParentView()) {
        const int32_t result = view->onKeyDown(keyCode);
        if (result != -1)
            return result;
    }
    return -1;
}

int32_t CFrame::onKeyUp(VstKeyCode& keyCode)
{
    for (CView* view = focusView; view != nullptr && view != this; view = view->getParentView()) {
        const int32_t result = view->onKeyUp(keyCode);
        if (result != -1)
            return result;
    }
    return -1;
}

void CFrame::onViewRemoved(CView* view)
{
    // Removing a container also drops the views nested in it.
    mouseViews.erase(
        std::remove_if(mouseViews.begin(), mouseViews.end(), [view](CView* v) { return v->isDescendantOf(view); }),
        mouseViews.end());
    if (focusView != nullptr && focusView->isDescendantOf(view))
        focusView = nullptr;
}

} // namespace VSTGUI
