#include "ui/KQWIUIConstants.h"

using VSTGUI::CColor;

const CColor uiColorTable[uiColorCount] = {
    CColor(0, 0, 0, 255),       CColor(255, 255, 255, 255), CColor(54, 58, 65, 255),    CColor(94, 98, 105, 255),
    CColor(25, 27, 31, 255),    CColor(134, 138, 145, 255), CColor(255, 255, 255, 255), CColor(255, 255, 255, 30),
    CColor(255, 255, 255, 255), CColor(255, 0, 0, 255),     CColor(0, 0, 0, 0),         CColor(12, 191, 242, 255),
    CColor(12, 191, 242, 30),   CColor(86, 207, 255, 255),  CColor(41, 152, 189, 255),  CColor(54, 58, 65, 255),
    CColor(12, 191, 242, 255),  CColor(0, 0, 0, 0),         CColor(54, 58, 65, 255),    CColor(255, 255, 255, 255),
    CColor(57, 181, 74, 255),   CColor(250, 250, 250, 255), CColor(94, 98, 105, 255),   CColor(94, 98, 105, 255),
};

// Text centred in this fixed width has its middle at x 550.
const VSTGUI::CRect headerRect(0, 0, 1100, 116);
