#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CViewContainer.h"

#include <string>

namespace VSTGUI {
class CBitmap;
class CFontDesc;
class CKickButton;
class COnOffButton;
class CTextLabel;
class IControlListener;
} // namespace VSTGUI

// One row of the product tree: a checkbox (tag 1), the row text, a click area over the text
// that ticks like the checkbox (tag 1), a link button (tag 2) shown while the pointer is over the
// row, and an update badge in the left margin. The parts report to the listener given to the
// constructor; the row belongs to the container it adds itself to.
class CKQWILinkCheckboxOnOffButton : public VSTGUI::CViewContainer
{
public:
    using HoverCallback = void (*)(void* context);

    // The checkbox and the click area tick, the link button opens the product's page.
    static constexpr int tagTick = 1;
    static constexpr int tagLink = 2;

    // Any of the three bitmaps may be null: the row then has no such part. Adds itself to
    // parent, shown.
    CKQWILinkCheckboxOnOffButton(const VSTGUI::CRect& rect, VSTGUI::CViewContainer* parent,
                                 VSTGUI::IControlListener* listener, const std::string& text, VSTGUI::CFontDesc* font,
                                 VSTGUI::CBitmap* checkboxBitmap, VSTGUI::CBitmap* linkBitmap,
                                 VSTGUI::CBitmap* badgeBitmap);
    CKQWILinkCheckboxOnOffButton(const CKQWILinkCheckboxOnOffButton&) = delete;
    CKQWILinkCheckboxOnOffButton& operator=(const CKQWILinkCheckboxOnOffButton&) = delete;

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    // Sets linkHover; where is turned into the row's own coordinates.
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    // Checkbox and click area on or off, the label in the ticked or plain colours.
    void setRowTicked(bool on);
    void setRowText(const std::string& text);
    // Places the parts for the row rectangle rect (the parent's coordinates); with a badge the
    // row reaches to the parent's left edge and the badge sits in that margin.
    void layoutRow(const VSTGUI::CRect& rect);

    // The pointer rests on the link button.
    bool linkHover = false;
    bool shownTicked = false;
    // Called with their contexts when the pointer enters or leaves the row; null for none.
    HoverCallback onHoverEnter = nullptr;
    void* onHoverEnterContext = nullptr;
    HoverCallback onHoverLeave = nullptr;
    void* onHoverLeaveContext = nullptr;
    VSTGUI::COnOffButton* checkbox = nullptr;
    VSTGUI::CTextLabel* label = nullptr;
    VSTGUI::CKickButton* linkButton = nullptr;
    VSTGUI::COnOffButton* clickArea = nullptr;
    VSTGUI::CView* badge = nullptr;
    // Pixels between the parts.
    int spacing = 13;
    VSTGUI::CColor plainBackColor;
    VSTGUI::CColor tickedBackColor;
    VSTGUI::CColor plainFontColor;
    VSTGUI::CColor tickedFontColor;
    VSTGUI::CColor frameColor;
};
