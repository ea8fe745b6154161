#pragma once

#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CControl.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/UTF8String.h"

namespace VSTGUI {

class CFontDesc;

enum CParamDisplayStyle
{
    kShadowText = 1 << 2,
    k3DIn = 1 << 3,
    k3DOut = 1 << 4,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kNoFrame = 1 << 13,
    kRoundRectStyle = 1 << 15,
};

// A control that shows text over a filled, framed background: a rectangle, or with
// kRoundRectStyle a rounded one of the corner radius. With a background bitmap the bitmap is
// drawn instead of the fill and frame.
class CParamDisplay : public CControl
{
public:
    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    CParamDisplay(const CParamDisplay& other);
    ~CParamDisplay() override;
    CView* newCopy() const override { return new CParamDisplay(*this); }

    void draw(CDrawContext* context) override;

    // The display keeps its own reference to the font.
    virtual void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font; }
    virtual void setFontColor(const CColor& color);
    const CColor& getFontColor() const { return fontColor; }
    virtual void setBackColor(const CColor& color);
    const CColor& getBackColor() const { return backColor; }
    virtual void setFrameColor(const CColor& color);
    const CColor& getFrameColor() const { return frameColor; }
    virtual void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    virtual void setTextInset(const CPoint& inset);
    const CPoint& getTextInset() const { return textInset; }
    virtual void setFrameWidth(CCoord width);
    CCoord getFrameWidth() const { return frameWidth; }
    virtual void setRoundRectRadius(CCoord radius);
    CCoord getRoundRectRadius() const { return roundRectRadius; }
    virtual void setStyle(int32_t newStyle);
    int32_t getStyle() const { return style; }
    void setAntialias(bool state) { antialias = state; }

protected:
    // The text that is drawn; the value for the display itself.
    virtual UTF8String getDisplayText() const;
    virtual void drawBack(CDrawContext* context);
    virtual void drawPlatformText(CDrawContext* context, const UTF8String& text, const CRect& rect);

private:
    CFontDesc* font;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    CPoint textInset;
    CCoord frameWidth = 1;
    CCoord roundRectRadius = 6;
    int32_t style;
    bool antialias = true;
};

} // namespace VSTGUI
