#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CView.h"

#include <string>

// A framed bar filled from the left to value (0 to 1, not clamped when drawn: writers keep it
// in range). The pages and the idle step write value directly and mark the bar dirty.
class CKQWIProgressBar : public VSTGUI::CView
{
public:
    explicit CKQWIProgressBar(const VSTGUI::CRect& size) : CView(size) {}
    CKQWIProgressBar(const CKQWIProgressBar& other) = default;
    CView* newCopy() const override { return new CKQWIProgressBar(*this); }

    void draw(VSTGUI::CDrawContext* context) override;
    // The value in whole percent, cut towards zero, with "%" ("37%" for 0.375).
    std::string getPercentageString() const;

    float value = 0.0f;
    VSTGUI::CColor backColor{25, 27, 31, 255};
    VSTGUI::CColor barColor{41, 152, 189, 255};
    VSTGUI::CColor frameColor{255, 255, 255, 255};
};
