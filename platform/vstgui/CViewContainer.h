#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CView.h"

#include <vector>

namespace VSTGUI {

// A view holding child views in order; later children lie over earlier ones and get the mouse
// first. Children's rectangles are relative to the container's top left corner.
class CViewContainer : public CView
{
public:
    explicit CViewContainer(const CRect& size);
    // A copy has the container's looks but no children.
    CViewContainer(const CViewContainer& other);
    ~CViewContainer() override;
    CView* newCopy() const override { return new CViewContainer(*this); }

    // Takes over the caller's reference to view. False when view is null or has a parent.
    virtual bool addView(CView* view);
    virtual bool addView(CView* view, CView* before);
    // withForget gives up the container's reference; otherwise the caller takes it over.
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    uint32_t getNbViews() const { return static_cast<uint32_t>(children.size()); }
    CView* getView(uint32_t index) const;
    // The topmost visible child whose mouse area holds where (the container's parent's
    // coordinates); deep descends into child containers.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    virtual void setBackgroundColor(const CColor& color);
    const CColor& getBackgroundColor() const { return backgroundColor; }
    virtual void setBackgroundOffset(const CPoint& offset);
    const CPoint& getBackgroundOffset() const { return backgroundOffset; }

    void draw(CDrawContext* context) override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

protected:
    const std::vector<CView*>& getChildren() const { return children; }
    // The child that took the last mouse-down and gets moves and the mouse-up.
    CView* getMouseDownView() const { return mouseDownView; }

private:
    bool insertView(CView* view, CView* before);
    void detach(CView* view);

    std::vector<CView*> children;
    CView* mouseDownView = nullptr;
    CColor backgroundColor = kTransparentCColor;
    CPoint backgroundOffset;
};

} // namespace VSTGUI
