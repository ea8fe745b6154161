#pragma once

#include "platform/vstgui/CView.h"

namespace VSTGUI {

class IControlListener;

// A view with a value (0 to 1 unless min and max say otherwise) that it reports to its listener,
// told apart by its tag.
class CControl : public CView
{
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = 0, CBitmap* background = nullptr);
    CControl(const CControl& other) = default;

    virtual void setValue(float value);
    float getValue() const { return value; }
    float getValueNormalized() const;
    void setMin(float v) { minValue = v; }
    float getMin() const { return minValue; }
    void setMax(float v) { maxValue = v; }
    float getMax() const { return maxValue; }
    void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }

    virtual void setTag(int32_t newTag) { tag = newTag; }
    int32_t getTag() const { return tag; }
    void setListener(IControlListener* newListener) { listener = newListener; }
    IControlListener* getListener() const { return listener; }

    // Tells the listener about the current value.
    virtual void valueChanged();
    virtual void beginEdit();
    virtual void endEdit();

    void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }

private:
    IControlListener* listener;
    int32_t tag;
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.5f;
    CPoint backOffset;
};

} // namespace VSTGUI
