#pragma once

#include "catalogue/KQWIFileTypes.h"
#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CRect.h"

// Colours of the user interface, chosen by index everywhere; several indices hold equal colours
// and stay separate entries.
inline constexpr int uiColorCount = 24;
extern const VSTGUI::CColor uiColorTable[uiColorCount];

// Where the pages put their headline.
extern const VSTGUI::CRect headerRect;
