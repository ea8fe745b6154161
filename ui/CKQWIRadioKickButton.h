#pragma once

#include "ui/CKQWIKickButton.h"

#include "platform/vstgui/CViewContainer.h"

namespace VSTGUI {
class CBitmap;
}

// A kick button with a radio icon left of its title. The icon shows the upper (unchecked) or
// lower (checked) half of the radio bitmap; setRadioChecked switches it. Clicks on the icon
// count as clicks on the button.
class CKQWIRadioKickButton : public CKQWIKickButton
{
public:
    // textOffset moves label and button right of the icon.
    CKQWIRadioKickButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                         VSTGUI::CBitmap* radioBitmap, const char* title, VSTGUI::CViewContainer* container,
                         VSTGUI::CHoriTxtAlign align, VSTGUI::CFontDesc* font, double textOffset, bool visible);
    CKQWIRadioKickButton(const CKQWIRadioKickButton& other) = default;
    CView* newCopy() const override { return new CKQWIRadioKickButton(*this); }

    void setVisible(bool state) override;

    VSTGUI::SharedPointer<VSTGUI::CBitmap> iconBitmap;
    VSTGUI::SharedPointer<VSTGUI::CViewContainer> icon;
};
