#pragma once

#include "platform/vstgui/CControl.h"

namespace VSTGUI {

// A switch: each click toggles between 0 and 1 and reports the new value. Its bitmap holds the
// off image above the on image, each as high as the button.
class COnOffButton : public CControl
{
public:
    enum
    {
        kPreListenerUpdate = 1 << 0,
        kPostListenerUpdate = 1 << 1,
    };

    COnOffButton(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
                 CBitmap* background = nullptr, int32_t style = kPreListenerUpdate);
    COnOffButton(const COnOffButton& other) = default;
    CView* newCopy() const override { return new COnOffButton(*this); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t getStyle() const { return style; }
    void setStyle(int32_t newStyle) { style = newStyle; }

private:
    void toggle();
    int32_t style;
};

} // namespace VSTGUI
