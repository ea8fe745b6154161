/*
 * Holds the cairo context and current drawing attributes behind CDrawContext, plus a list of saved
 * attribute sets.
 */
#pragma once

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFontDesc.h"

#include <cairo.h>

#include <vector>

namespace VSTGUI {

struct CDrawContext::Impl
{
    struct State
    {
        CColor fill = kWhiteCColor;
        CColor frame = kBlackCColor;
        CColor font = kWhiteCColor;
        // Null until a font is set, so readers must allow for that.
        CFontDesc* fontDesc = nullptr;
        CCoord lineWidth = 1;
        float alpha = 1.0f;
    };
    cairo_t* cr = nullptr;
    State state;
    std::vector<State> saved;

    void setFontDesc(CFontDesc* font);
    ~Impl();
};

} // namespace VSTGUI
