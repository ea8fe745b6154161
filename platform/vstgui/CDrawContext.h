#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CRect.h"
#include "platform/vstgui/UTF8String.h"

#include <memory>

namespace VSTGUI {

class CFontDesc;

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText,
};

// Drawing onto a cairo surface. Coordinates are points of the current origin, which containers
// move while they draw their children.
class CDrawContext
{
public:
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    void setFillColor(const CColor& color);
    CColor getFillColor() const;
    void setFrameColor(const CColor& color);
    CColor getFrameColor() const;
    void setFontColor(const CColor& color);
    CColor getFontColor() const;
    // The context keeps its own reference to the font.
    void setFont(CFontDesc* font);
    CFontDesc* getFont() const;
    void setLineWidth(CCoord width);
    CCoord getLineWidth() const;
    void setGlobalAlpha(float alpha);
    float getGlobalAlpha() const;

    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void drawRoundRect(const CRect& rect, CCoord radius, CDrawStyle style = kDrawStroked);
    void drawLine(const CPoint& from, const CPoint& to);
    // One line of text, vertically centred in rect and clipped to it.
    void drawString(const UTF8String& text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                    bool antialias = true);
    // As drawString, with an ellipsis at the end (or at the start) when the text is wider than
    // rect.
    void drawTruncatedString(const UTF8String& text, const CRect& rect, CHoriTxtAlign align, bool atStart = false);
    CCoord getStringWidth(const UTF8String& text);

    // The clip rectangle in the current origin's coordinates; setting it narrows the clip.
    void setClipRect(const CRect& rect);
    CRect getClipRect() const;
    void saveGlobalState();
    void restoreGlobalState();
    void translate(const CPoint& offset);

    struct Impl;
    Impl* getImpl() const { return impl.get(); }

protected:
    CDrawContext();
    std::unique_ptr<Impl> impl;
};

} // namespace VSTGUI
