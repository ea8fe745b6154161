#include "ui/CKQWIRadioKickButton.h"

#include "base/KQUtils.h"

#include "platform/vstgui/CBitmap.h"

using VSTGUI::CRect;

static CRect shifted(const CRect& size, double offset)
{
    return CRect(size.left + offset, size.top, size.right, size.bottom);
}

CKQWIRadioKickButton::CKQWIRadioKickButton(const CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                                           VSTGUI::CBitmap* radioBitmap, const char* title,
                                           VSTGUI::CViewContainer* container, VSTGUI::CHoriTxtAlign align,
                                           VSTGUI::CFontDesc* font, double textOffset, bool visible)
    : CKQWIKickButton(shifted(size, textOffset), listener, tag, title, container, align, font, visible)
    , iconBitmap(radioBitmap)
{
    locked = false;
    hovered = false;
    leaveTime = static_cast<uint32_t>(kq_ticks());
    setMouseableArea(size);
    const double width = radioBitmap != nullptr ? radioBitmap->getWidth() : 0;
    const double half = radioBitmap != nullptr ? radioBitmap->getHeight() / 2 : 0;
    icon = VSTGUI::SharedPointer<VSTGUI::CViewContainer>(
        new VSTGUI::CViewContainer(CRect(size.left + 5, size.top + 4, size.left + 5 + width, size.top + 4 + half)),
        false);
    icon->setBackground(radioBitmap);
    icon->setMouseableArea(CRect());
    icon->setVisible(visible);
    if (container != nullptr) {
        icon->remember();
        container->addView(icon);
    }
}

void CKQWIRadioKickButton::setVisible(bool state)
{
    if (icon)
        icon->setVisible(state);
    CKQWIKickButton::setVisible(state);
    if (icon)
        icon->setDirty(true);
}
