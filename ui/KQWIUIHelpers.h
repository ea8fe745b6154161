#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CRect.h"

#include <cstdint>

namespace VSTGUI {
class CBitmap;
class CFontDesc;
class CTextLabel;
class CViewContainer;
class IControlListener;
} // namespace VSTGUI

class CKQWICheckboxOnOffButton;
class CKQWIKickButton;
class CKQWIOnOffButton;
class CKQWIRadioKickButton;
class KQWIHoverKickButton;

// A text label without bitmap, style 0, with the given colours, alignment and font; the caller
// adds it to a container.
VSTGUI::CTextLabel* createTextLabel(const VSTGUI::CRect& size, const char* text, const VSTGUI::CColor& fontColor,
                                    const VSTGUI::CColor& backColor, VSTGUI::CHoriTxtAlign align,
                                    VSTGUI::CFontDesc* font, const VSTGUI::CColor& frameColor);
// An empty line of message text, centred in colour 8 across container and 20 points high from
// top; added to container.
VSTGUI::CTextLabel* addMessageLine(VSTGUI::CViewContainer* container, VSTGUI::CCoord top, VSTGUI::CFontDesc* font);
// An image of the bundle's Resources with its scale factor (a 2.0 image of 200 x 100 pixels
// measures 100 x 50 points). Always a bitmap: a missing image has height 0 and no scale factor.
VSTGUI::CBitmap* loadBitmap(const char* name, double scaleFactor);
// A hover button at (x, y), as wide as bitmap and half as high; added to container.
KQWIHoverKickButton* addHoverKickButton(VSTGUI::CViewContainer* container, VSTGUI::IControlListener* listener,
                                        int32_t tag, VSTGUI::CBitmap* bitmap, VSTGUI::CBitmap* hoverBitmap,
                                        VSTGUI::CCoord x, VSTGUI::CCoord y);
// Shows the checked (lower) or unchecked half of the icon, sets the value and the title colour
// (colour 13 checked, 6 not).
void setRadioChecked(CKQWIRadioKickButton* radio, bool checked);
void setCheckboxChecked(CKQWICheckboxOnOffButton* checkbox, bool checked);
// The label-button family's colours, by index into uiColorTable, applied to the title label at
// once.
void setTitleColors(CKQWIKickButton* button, int back, int hoverBack, int font, int hoverFont, int frame);
void setTitleColors(CKQWIOnOffButton* button, int back, int hoverBack, int font, int hoverFont, int frame);
