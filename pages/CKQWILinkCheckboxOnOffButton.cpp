/*
 * Builds one row from a label and, depending on the bitmaps given, a tick box, a link button and a
 * badge. An invisible button over the label carries the same tag as the tick box, so a click on
 * the text reaches the listener like a click on the box. setRowTicked brings both buttons and the
 * label's colours to one state. Hovering shows the link button and the ticked colours, and leaving
 * restores the remembered state.
 */
#include "pages/CKQWILinkCheckboxOnOffButton.h"

#include "ui/KQWIUIConstants.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"

using VSTGUI::CButtonState;
using VSTGUI::CCoord;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::CView;

// A part as wide as its bitmap and half as high: the bitmaps hold two frames stacked vertically.
static CPoint partSize(const CView* part)
{
    // A bitmap of 20 by 40 gives a part of 20 by 20; a part without a bitmap takes no room.
    const VSTGUI::CBitmap* bitmap = part->getBackground();
    if (bitmap == nullptr)
        return CPoint(0, 0);
    return CPoint(bitmap->getWidth(), bitmap->getHeight() / 2);
}

// VSTGUI keeps the drawn rectangle and the mouse area apart, so both must move together or clicks
// would land at the old place.
static void place(CView* part, const CRect& rect)
{
    part->setViewSize(rect);
    part->setMouseableArea(rect);
}

CKQWILinkCheckboxOnOffButton::CKQWILinkCheckboxOnOffButton(const CRect& rect, VSTGUI::CViewContainer* parent,
                                                           VSTGUI::IControlListener* listener, const std::string& text,
                                                           VSTGUI::CFontDesc* font, VSTGUI::CBitmap* checkboxBitmap,
                                                           VSTGUI::CBitmap* linkBitmap, VSTGUI::CBitmap* badgeBitmap)
    : CViewContainer(rect)
    , plainBackColor(uiColorTable[10])
    , tickedBackColor(uiColorTable[10])
    , plainFontColor(uiColorTable[6])
    , tickedFontColor(uiColorTable[13])
    , frameColor(uiColorTable[10])
{
    setBackgroundColor(VSTGUI::kTransparentCColor);
    // A null bitmap leaves its part out; the other methods test the pointer before they use it.
    if (checkboxBitmap != nullptr) {
        checkbox = new VSTGUI::COnOffButton(CRect(), listener, tagTick, checkboxBitmap);
        addView(checkbox);
    }
    if (linkBitmap != nullptr) {
        linkButton = new VSTGUI::CKickButton(CRect(), listener, tagLink, linkBitmap);
        linkButton->setVisible(false);
        addView(linkButton);
    }
    label = new VSTGUI::CTextLabel(CRect(), text.c_str());
    label->setFont(font);
    label->setHoriAlign(VSTGUI::kLeftText);
    label->setTextTruncateMode(VSTGUI::CTextLabel::kTruncateTail);
    label->setFrameWidth(0);
    addView(label);
    // Added after the label so that it lies above it and gets the clicks. It has no bitmap and so
    // leaves the text visible.
    clickArea = new VSTGUI::COnOffButton(CRect(), listener, tagTick, nullptr);
    addView(clickArea);
    if (badgeBitmap != nullptr) {
        badge = new CView(CRect());
        badge->setBackground(badgeBitmap);
        addView(badge);
    }
    // The parts start with empty rectangles. The layout has to wait until all of them exist, since
    // it reads their bitmaps and leaves room only for those present.
    layoutRow(rect);
    label->setFontColor(plainFontColor);
    label->setBackColor(plainBackColor);
    label->setFrameColor(frameColor);
    if (parent != nullptr)
        parent->addView(this);
    setVisible(true);
    invalid();
}

// Example without a badge, 300 wide and 30 high, box 20 by 20, link 16 by 16: the box starts at 0,
// the link spans 284 to 300, and the text runs from 0 + 20 + 13 = 33 to 300 - 16 - 13 = 271.
void CKQWILinkCheckboxOnOffButton::layoutRow(const CRect& rect)
{
    const CCoord width = rect.getWidth();
    const CCoord height = rect.getHeight();
    // With a badge the row itself grows to the parent's left edge, and this shift keeps the other
    // parts in place: with left 40 and width 300 the row spans 0 to 340 and the box still starts
    // at 40.
    const CCoord s = badge != nullptr ? rect.left : 0;
    spacing = 13;
    CCoord textLeft = 0;
    CCoord textRight = width;
    if (checkbox != nullptr) {
        const CPoint size = partSize(checkbox);
        // The cast drops half pixels: height 31 and a part of 20 give 5, not 5.5.
        const CCoord top = static_cast<int>((height - size.y) / 2);
        place(checkbox, CRect(s, top, s + size.x, top + size.y));
        textLeft = size.x + spacing;
    }
    if (linkButton != nullptr) {
        const CPoint size = partSize(linkButton);
        const CCoord top = static_cast<int>((height - size.y) / 2) - 1;
        place(linkButton, CRect(width + s - size.x, top, width + s, top + size.y));
        textRight -= size.x + spacing;
    }
    const CCoord textTop = static_cast<int>((height - 20) / 2) - 1;
    const CRect textRect(textLeft + s, textTop, textRight + s, textTop + 20);
    place(label, textRect);
    place(clickArea, textRect);
    CRect own = rect;
    if (badge != nullptr) {
        const CPoint size = partSize(badge);
        const CCoord left = spacing - 4;
        const CCoord top = static_cast<int>((height - size.y) / 2);
        place(badge, CRect(left, top, left + size.x, top + size.y));
        own = CRect(0, rect.top, width + s, rect.bottom);
    }
    place(this, own);
}

void CKQWILinkCheckboxOnOffButton::setRowTicked(bool on)
{
    const float value = on ? 1.0f : 0.0f;
    if (checkbox != nullptr)
        checkbox->setValue(value);
    clickArea->setValue(value);
    // Remembered for onMouseExited, which has to return to these colours after a hover.
    shownTicked = on;
    label->setFontColor(on ? tickedFontColor : plainFontColor);
    label->setBackColor(on ? tickedBackColor : plainBackColor);
}

void CKQWILinkCheckboxOnOffButton::setRowText(const std::string& text)
{
    label->setText(text.c_str());
}

CMouseEventResult CKQWILinkCheckboxOnOffButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CKQWILinkCheckboxOnOffButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // The container takes the point in its parent's coordinates, as every view does.
    CPoint inParent = where;
    if (linkButton != nullptr) {
        where.offset(-getViewSize().left, -getViewSize().top);
        // The link's rectangle is relative to the row's corner. For a row at (40, 100), the point
        // (330, 110) becomes (290, 10) before the test.
        linkHover = linkButton->getViewSize().pointInside(where);
    }
    return CViewContainer::onMouseMoved(inParent, buttons);
}

CMouseEventResult CKQWILinkCheckboxOnOffButton::onMouseEntered(CPoint&, const CButtonState&)
{
    // Hovering borrows the ticked colours without changing the tick state.
    label->setFontColor(tickedFontColor);
    label->setBackColor(tickedBackColor);
    if (linkButton != nullptr)
        linkButton->setVisible(true);
    if (onHoverEnter != nullptr)
        onHoverEnter(onHoverEnterContext);
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult CKQWILinkCheckboxOnOffButton::onMouseExited(CPoint&, const CButtonState&)
{
    label->setFontColor(shownTicked ? tickedFontColor : plainFontColor);
    label->setBackColor(shownTicked ? tickedBackColor : plainBackColor);
    if (linkButton != nullptr)
        linkButton->setVisible(false);
    if (onHoverLeave != nullptr)
        onHoverLeave(onHoverLeaveContext);
    // Cleared here because no further move inside the row will do it once the mouse has left.
    linkHover = false;
    return VSTGUI::kMouseEventNotHandled;
}
