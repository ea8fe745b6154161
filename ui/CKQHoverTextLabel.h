#pragma once

#include "platform/vstgui/CTextLabel.h"

#include <cstdint>
#include <string>

// A text label that tells its page when the mouse enters or leaves it; its colours stay.
class CKQHoverTextLabel : public VSTGUI::CTextLabel
{
public:
    using HoverCallback = void (*)(void* context, CKQHoverTextLabel* label);

    // The bitmap and style arguments are not used: the label has neither.
    CKQHoverTextLabel(const VSTGUI::CRect& size, const char* text, const char* info, VSTGUI::CBitmap* bitmap,
                      int32_t style);
    CKQHoverTextLabel(const CKQHoverTextLabel& other) = default;
    CView* newCopy() const override { return new CKQHoverTextLabel(*this); }

    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    bool hovered = false;
    uint32_t leaveTime = 0;
    std::string info;
    HoverCallback onHoverEnter = nullptr;
    void* onHoverEnterContext = nullptr;
    HoverCallback onHoverLeave = nullptr;
    void* onHoverLeaveContext = nullptr;
};
