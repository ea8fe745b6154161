#pragma once

#include "platform/vstgui/CViewContainer.h"

#include <vector>

namespace VSTGUI {

class IPlatformViewHost;
class VSTGUIEditorInterface;

enum class PlatformType
{
    kHWND,
    kNSView,
    kDefaultNative,
};

// The root view. Opened on a native view (an IPlatformViewHost) it draws into a window; opened
// without one it is an off-screen frame that a caller draws with drawRect into an off-screen
// context and drives with the event functions below, in frame coordinates.
class CFrame : public CViewContainer
{
public:
    CFrame(const CRect& size, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    bool open(void* parent, PlatformType type = PlatformType::kDefaultNative);
    // Detaches from the native view, removes every view and gives up the creator's reference.
    void close();
    bool isOpen() const { return opened; }
    void idle();
    VSTGUIEditorInterface* getEditor() const { return editor; }

    void drawRect(CDrawContext* context, const CRect& updateRect);
    // The union of the areas invalidated since the last call.
    CRect takeInvalidRect();
    void invalidateFrameRect(const CRect& rect);

    // The old focus view loses the focus, then the new one takes it.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // Makes view the focus view from inside its own takeFocus: the old one loses the focus,
    // view's takeFocus is not called again.
    void adoptFocusView(CView* view);
    // Clears the focus view when it is view, from inside its own looseFocus.
    void releaseFocusView(CView* view);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    // Goes to the view that took the mouse-down; without one, to the views under the mouse.
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // The pointer left the frame.
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    // Offered to the focus view, then to its containers upwards; -1 when none used it.
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;

    // Called by containers before a view leaves the frame's tree.
    void onViewRemoved(CView* view);

private:
    std::vector<CView*> viewsAt(const CPoint& where) const;
    void updateMouseViews(const CPoint& where, const CButtonState& buttons);

    VSTGUIEditorInterface* editor;
    IPlatformViewHost* host = nullptr;
    CView* focusView = nullptr;
    // The views under the mouse, outermost first.
    std::vector<CView*> mouseViews;
    CRect invalidArea;
    bool opened = false;
};

} // namespace VSTGUI
