/*
 * Paints the bar as three filled rectangles, each over the one before, and formats the same value
 * as text.
 */
#include "ui/CKQWIProgressBar.h"

#include "platform/vstgui/CDrawContext.h"

#include <cmath>

void CKQWIProgressBar::draw(VSTGUI::CDrawContext* context)
{
    CView::draw(context);
    VSTGUI::CRect rect = getViewSize();
    context->setFillColor(frameColor);
    context->drawRect(rect, VSTGUI::kDrawFilled);
    rect.inset(1, 1);
    context->setFillColor(backColor);
    context->drawRect(rect, VSTGUI::kDrawFilled);
    // A view 202 points wide has 200 inside the frame; a value of 0.375 fills 75 of them.
    rect.right = rect.left + rect.getWidth() * value;
    context->setFillColor(barColor);
    context->drawRect(rect, VSTGUI::kDrawFilled);
}

std::string CKQWIProgressBar::getPercentageString() const
{
    // In float, as the bar holds it: 0.29 gives 29, 0.999 gives 99.
    const float percent = value * 100.0f;
    if (!std::isfinite(percent))
        return "0%";
    // Bounding comes first because converting a float outside the range of long long is undefined.
    const float bounded = std::fmax(-1e9f, std::fmin(1e9f, percent));
    return std::to_string(static_cast<long long>(bounded)) + "%";
}
