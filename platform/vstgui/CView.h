#pragma once

#include "platform/vstgui/CBaseObject.h"
#include "platform/vstgui/CButtonState.h"
#include "platform/vstgui/CRect.h"
#include "platform/vstgui/VstKeyCode.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;
class CViewContainer;

// The base of every view. A view's rectangle lies in its parent container's coordinates; mouse
// points handed to a view are in the same coordinates. Views are owned by their container.
class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    // A copy belongs to no container; it shares the background bitmap.
    CView(const CView& other);
    ~CView() override;
    virtual CView* newCopy() const { return new CView(*this); }

    virtual void draw(CDrawContext* context);

    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    // True when the wheel event was used.
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState& buttons);
    // -1 when the key was not used.
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    virtual int32_t onKeyUp(VstKeyCode& keyCode);

    virtual void setVisible(bool state);
    bool isVisible() const { return visible; }
    // Marking a view dirty asks for it to be redrawn; drawing clears the mark.
    virtual void setDirty(bool state = true);
    virtual bool isDirty() const { return dirty; }
    virtual void invalid() { invalidRect(size); }
    // rect in the view's own (the parent's) coordinates.
    virtual void invalidRect(const CRect& rect);

    // The mouse area follows the view when it had the view's rectangle before.
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.getWidth(); }
    CCoord getHeight() const { return size.getHeight(); }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    const CRect& getMouseableArea() const { return mouseableArea; }
    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }

    // The view keeps its own reference to the bitmap.
    virtual void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    void setAlphaValue(float alpha);
    float getAlphaValue() const { return alphaValue; }

    virtual void takeFocus() {}
    virtual void looseFocus() {}
    void setWantsFocus(bool state) { wantsFocusFlag = state; }
    bool wantsFocus() const { return wantsFocusFlag; }

    CView* getParentView() const { return parent; }
    // The frame at the root of the view's containers; null while the view is not attached.
    CFrame* getFrame() const;
    bool isAttached() const { return getFrame() != nullptr; }
    // From the view's (the parent's) coordinates to the frame's, and back.
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;
    bool isDescendantOf(const CView* ancestor) const;

protected:
    void markDirty(bool state) { dirty = state; }

private:
    friend class CViewContainer;
    CRect size;
    CRect mouseableArea;
    CView* parent = nullptr;
    CBitmap* background = nullptr;
    float alphaValue = 1.0f;
    bool visible = true;
    bool dirty = false;
    bool mouseEnabled = true;
    bool wantsFocusFlag = false;
};

} // namespace VSTGUI
