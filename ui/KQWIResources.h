#pragma once

#include "platform/vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CFontDesc;
} // namespace VSTGUI

// The UI resources every page shares: the view and logo rectangles, the radio and logo bitmaps
// and the fonts, picked by index. The editor owns the record; it holds one reference to each
// bitmap and font and gives them up when destroyed.
class KQWIResources
{
public:
    static constexpr int fontCount = 22;

    KQWIResources();
    ~KQWIResources();
    KQWIResources(const KQWIResources&) = delete;
    KQWIResources& operator=(const KQWIResources&) = delete;

    VSTGUI::CRect viewRect;
    // 2 points wider than the logo.
    VSTGUI::CRect logoRect;
    VSTGUI::CBitmap* radioBitmap = nullptr;
    VSTGUI::CBitmap* logoBitmap = nullptr;
    VSTGUI::CFontDesc* fonts[fontCount] = {};
};
