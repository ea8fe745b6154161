/*
 * Draws a control in two layers, the background and then the text, each in a virtual method that a
 * subclass can replace. draw() calls drawBack(), sets the font and its colour, and passes the
 * string from getDisplayText() to drawPlatformText(). The setters that mark the control dirty do
 * no drawing themselves; the new look appears at the next draw. The font is reference counted, and
 * each display holds one reference from construction to destruction.
 */
#include "platform/vstgui/CParamDisplay.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFontDesc.h"

#include <cstdio>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, -1, background)
    , font(new CFontDesc())
    , style(style)
{}

CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other)
    , font(other.font)
    , fontColor(other.fontColor)
    , backColor(other.backColor)
    , frameColor(other.frameColor)
    , horiAlign(other.horiAlign)
    , textInset(other.textInset)
    , frameWidth(other.frameWidth)
    , roundRectRadius(other.roundRectRadius)
    , style(other.style)
    , antialias(other.antialias)
{
    // The copy shares the font object, so it needs a reference of its own to match the forget() in
    // its destructor.
    font->remember();
}

CParamDisplay::~CParamDisplay()
{
    font->forget();
}

void CParamDisplay::setFont(CFontDesc* newFont)
{
    // Refusing null keeps font valid at all times, which lets draw() and the destructor use it
    // without a check.
    if (newFont == nullptr || newFont == font)
        return;
    newFont->remember();
    font->forget();
    font = newFont;
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& color)
{
    if (fontColor != color) {
        fontColor = color;
        setDirty(true);
    }
}

void CParamDisplay::setBackColor(const CColor& color)
{
    if (backColor != color) {
        backColor = color;
        setDirty(true);
    }
}

void CParamDisplay::setFrameColor(const CColor& color)
{
    if (frameColor != color) {
        frameColor = color;
        setDirty(true);
    }
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    horiAlign = align;
    setDirty(true);
}

void CParamDisplay::setTextInset(const CPoint& inset)
{
    textInset = inset;
    setDirty(true);
}

void CParamDisplay::setFrameWidth(CCoord width)
{
    frameWidth = width;
    setDirty(true);
}

void CParamDisplay::setRoundRectRadius(CCoord radius)
{
    roundRectRadius = radius;
    setDirty(true);
}

void CParamDisplay::setStyle(int32_t newStyle)
{
    style = newStyle;
    setDirty(true);
}

UTF8String CParamDisplay::getDisplayText() const
{
    // A value of 0.456 is shown as 0.46. Very large values have more digits than the buffer holds;
    // snprintf then cuts the text and still terminates it.
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", getValue());
    return UTF8String(text);
}

void CParamDisplay::drawBack(CDrawContext* context)
{
    const CRect& size = getViewSize();
    // The bitmap is tested before the style flags, so kNoDrawStyle suppresses the fill and frame
    // but not a bitmap.
    if (CBitmap* bitmap = getBackground()) {
        bitmap->draw(context, size, getBackOffset());
        return;
    }
    if (style & kNoDrawStyle)
        return;
    // The frame needs all three conditions; if one fails, the shape is still filled, just without
    // an outline.
    const bool framed = !(style & kNoFrame) && frameWidth > 0 && frameColor.alpha != 0;
    context->setFillColor(backColor);
    context->setFrameColor(frameColor);
    context->setLineWidth(frameWidth);
    const CDrawStyle drawStyle = framed ? kDrawFilledAndStroked : kDrawFilled;
    if (style & kRoundRectStyle)
        context->drawRoundRect(size, roundRectRadius, drawStyle);
    else
        context->drawRect(size, drawStyle);
}

void CParamDisplay::drawPlatformText(CDrawContext* context, const UTF8String& text, const CRect& rect)
{
    context->drawString(text, rect, horiAlign, antialias);
}

void CParamDisplay::draw(CDrawContext* context)
{
    drawBack(context);
    if (!(style & kNoTextStyle)) {
        // The inset applies to a copy, so it narrows the text area while the background keeps the
        // full view.
        CRect textRect = getViewSize();
        textRect.inset(textInset.x, textInset.y);
        context->setFont(font);
        context->setFontColor(fontColor);
        drawPlatformText(context, getDisplayText(), textRect);
    }
    markDirty(false);
}

} // namespace VSTGUI
