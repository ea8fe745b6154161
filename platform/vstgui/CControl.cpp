#include "platform/vstgui/CControl.h"

#include "platform/vstgui/IControlListener.h"

#include <algorithm>

namespace VSTGUI {

CControl::CControl(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size)
    , listener(listener)
    , tag(tag)
{
    setBackground(background);
}

void CControl::setValue(float newValue)
{
    if (newValue == value)
        return;
    // Stored without clamping; getValueNormalized limits its result instead.
    value = newValue;
    setDirty(true);
}

float CControl::getValueNormalized() const
{
    // An empty range would divide by zero.
    if (maxValue == minValue)
        return 0.0f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void CControl::valueChanged()
{
    if (listener != nullptr)
        listener->valueChanged(this);
}

void CControl::beginEdit()
{
    if (listener != nullptr)
        listener->controlBeginEdit(this);
}

void CControl::endEdit()
{
    if (listener != nullptr)
        listener->controlEndEdit(this);
}

} // namespace VSTGUI
