#include "ui/KQWIUIHelpers.h"

#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIOnOffButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/KQWIHoverKickButton.h"
#include "ui/KQWIUIConstants.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/CViewContainer.h"

using VSTGUI::CBitmap;
using VSTGUI::CPoint;
using VSTGUI::CRect;

VSTGUI::CTextLabel* createTextLabel(const CRect& size, const char* text, const VSTGUI::CColor& fontColor,
                                    const VSTGUI::CColor& backColor, VSTGUI::CHoriTxtAlign align,
                                    VSTGUI::CFontDesc* font, const VSTGUI::CColor& frameColor)
{
    auto* label = new VSTGUI::CTextLabel(size, text, nullptr, 0);
    label->setFontColor(fontColor);
    label->setBackColor(backColor);
    label->setHoriAlign(align);
    label->setFont(font);
    label->setFrameColor(frameColor);
    return label;
}

VSTGUI::CTextLabel* addMessageLine(VSTGUI::CViewContainer* container, VSTGUI::CCoord top, VSTGUI::CFontDesc* font)
{
    auto* label = createTextLabel(CRect(0, top, container->getViewSize().right, top + 20), "", uiColorTable[8],
                                  uiColorTable[10], VSTGUI::kCenterText, font, uiColorTable[10]);
    container->addView(label);
    return label;
}

CBitmap* loadBitmap(const char* name, double scaleFactor)
{
    auto* bitmap = new CBitmap(VSTGUI::CResourceDescription(name));
    // An image that did not load is returned before its platform bitmap is touched. In either case
    // the caller receives the reference from new and has to release it.
    if (bitmap->getHeight() == 0)
        return bitmap;
    bitmap->getPlatformBitmap()->setScaleFactor(scaleFactor);
    return bitmap;
}

KQWIHoverKickButton* addHoverKickButton(VSTGUI::CViewContainer* container, VSTGUI::IControlListener* listener,
                                        int32_t tag, CBitmap* bitmap, CBitmap* hoverBitmap, VSTGUI::CCoord x,
                                        VSTGUI::CCoord y)
{
    const double width = bitmap != nullptr ? bitmap->getWidth() : 0;
    const double height = bitmap != nullptr ? bitmap->getHeight() / 2 : 0;
    auto* button = new KQWIHoverKickButton(CRect(x, y, x + width, y + height), listener, tag, bitmap, CPoint(0, 0));
    button->normalBitmap = bitmap;
    button->hoverBitmap = hoverBitmap;
    if (container != nullptr)
        container->addView(button);
    return button;
}

// Works for any button type with these members. A null button is ignored and a missing icon is
// skipped, but titleLabel must exist.
template <typename Button>
static void setIconChecked(Button* button, bool checked)
{
    if (button == nullptr)
        return;
    // For an icon image 32 points high the offset is 16 when checked, which brings the lower half
    // into view.
    const double half = button->iconBitmap ? button->iconBitmap->getHeight() / 2 : 0;
    if (button->icon)
        button->icon->setBackgroundOffset(checked ? CPoint(0, half) : CPoint(0, 0));
    button->setValue(checked ? 1.0f : 0.0f);
    button->normalFontColor = uiColorTable[checked ? 13 : 6];
    button->titleLabel->setFontColor(button->normalFontColor);
    if (button->icon)
        button->icon->setDirty(true);
}

void setRadioChecked(CKQWIRadioKickButton* radio, bool checked)
{
    setIconChecked(radio, checked);
}

void setCheckboxChecked(CKQWICheckboxOnOffButton* checkbox, bool checked)
{
    setIconChecked(checkbox, checked);
}

template <typename Button>
static void applyTitleColors(Button* button, int back, int hoverBack, int font, int hoverFont, int frame)
{
    button->normalBackColor = uiColorTable[back];
    button->hoverBackColor = uiColorTable[hoverBack];
    button->normalFontColor = uiColorTable[font];
    button->hoverFontColor = uiColorTable[hoverFont];
    button->frameColor = uiColorTable[frame];
    button->titleLabel->setBackColor(button->normalBackColor);
    button->titleLabel->setFontColor(button->normalFontColor);
    button->titleLabel->setFrameColor(button->frameColor);
}

void setTitleColors(CKQWIKickButton* button, int back, int hoverBack, int font, int hoverFont, int frame)
{
    applyTitleColors(button, back, hoverBack, font, hoverFont, frame);
}

void setTitleColors(CKQWIOnOffButton* button, int back, int hoverBack, int font, int hoverFont, int frame)
{
    applyTitleColors(button, back, hoverBack, font, hoverFont, frame);
}
