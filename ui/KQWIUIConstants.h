#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CFileExtension.h"
#include "platform/vstgui/CRect.h"

// Colours of the user interface, chosen by index everywhere; several indices hold equal colours
// and stay separate entries.
inline constexpr int uiColorCount = 24;
extern const VSTGUI::CColor uiColorTable[uiColorCount];

// Where the pages put their headline.
extern const VSTGUI::CRect headerRect;

// File types of the file dialogs: installer bundles and single packages.
extern const VSTGUI::CFileExtension installerFileType;
extern const VSTGUI::CFileExtension packageFileType;
