#include "ui/CKQWIScrollView.h"

float CKQWIScrollView::wheelFactor(double contentHeight)
{
    if (contentHeight <= 600)
        return 1.0f;
    // Height above 600 counts for an eighth: 1400 gives (100 + 600) / 1400 = 0.5.
    return static_cast<float>(((contentHeight - 600) * 0.125 + 600) / contentHeight);
}

bool CKQWIScrollView::onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                              const VSTGUI::CButtonState& buttons)
{
    const float scaled = distance * wheelFactor(getContainerSize().getHeight());
    return CScrollView::onWheel(where, axis, scaled, buttons);
}
