#include "ui/CKQWICheckboxOnOffButton.h"

#include "base/KQUtils.h"

#include "platform/vstgui/CBitmap.h"

using VSTGUI::CRect;

// Moves only the left edge, so the title gets narrower: left 10, right 200 and offset 30 give 40
// to 200.
static CRect shifted(const CRect& size, double offset)
{
    return CRect(size.left + offset, size.top, size.right, size.bottom);
}

CKQWICheckboxOnOffButton::CKQWICheckboxOnOffButton(const CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                                                   VSTGUI::CBitmap* checkboxBitmap, const char* title,
                                                   VSTGUI::CViewContainer* container, VSTGUI::CHoriTxtAlign align,
                                                   VSTGUI::CFontDesc* font, double textOffset, bool visible)
    : CKQWIOnOffButton(shifted(size, textOffset), listener, tag, title, container, align, font, visible)
    , iconBitmap(checkboxBitmap)
    , textOffset(textOffset)
{
    locked = false;
    hovered = false;
    leaveTime = static_cast<uint32_t>(kq_ticks());
    setMouseableArea(size);
    setViewSize(size, false);
    const double width = checkboxBitmap != nullptr ? checkboxBitmap->getWidth() : 0;
    const double half = checkboxBitmap != nullptr ? checkboxBitmap->getHeight() / 2 : 0;
    const double y = static_cast<int>((size.getHeight() - half) / 2);
    icon = VSTGUI::SharedPointer<VSTGUI::CViewContainer>(
        new VSTGUI::CViewContainer(CRect(size.left + 5, size.top + y, size.left + 5 + width, size.top + y + half)),
        false);
    icon->setBackground(checkboxBitmap);
    icon->setMouseableArea(CRect());
    icon->setVisible(visible);
    if (container != nullptr) {
        icon->remember();
        container->addView(icon);
    }
}

void CKQWICheckboxOnOffButton::setVisible(bool state)
{
    if (icon) {
        icon->setDirty(true);
        icon->setVisible(state);
    }
    CKQWIOnOffButton::setVisible(state);
    if (icon)
        icon->setDirty(true);
}
