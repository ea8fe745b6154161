#pragma once

#include "platform/vstgui/CScrollView.h"

// A scroll view whose wheel slows down for content higher than 600 points.
class CKQWIScrollView : public VSTGUI::CScrollView
{
public:
    using CScrollView::CScrollView;

    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const VSTGUI::CButtonState& buttons) override;
    // The factor for content of the given height: 1 up to 600 points.
    static float wheelFactor(double contentHeight);
};
