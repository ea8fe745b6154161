#pragma once

#include "ui/CKQWIOnOffButton.h"

#include "platform/vstgui/CViewContainer.h"

namespace VSTGUI {
class CBitmap;
}

// An on/off button with a check-box icon, centred vertically, left of its title. The button
// covers the icon too; setCheckboxChecked switches the icon's half.
class CKQWICheckboxOnOffButton : public CKQWIOnOffButton
{
public:
    CKQWICheckboxOnOffButton(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                             VSTGUI::CBitmap* checkboxBitmap, const char* title, VSTGUI::CViewContainer* container,
                             VSTGUI::CHoriTxtAlign align, VSTGUI::CFontDesc* font, double textOffset, bool visible);
    CKQWICheckboxOnOffButton(const CKQWICheckboxOnOffButton& other) = default;
    CView* newCopy() const override { return new CKQWICheckboxOnOffButton(*this); }

    void setVisible(bool state) override;

    VSTGUI::SharedPointer<VSTGUI::CBitmap> iconBitmap;
    VSTGUI::SharedPointer<VSTGUI::CViewContainer> icon;
    double textOffset;
};
