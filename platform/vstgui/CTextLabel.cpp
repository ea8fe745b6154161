#include "platform/vstgui/CTextLabel.h"

namespace VSTGUI {

CTextLabel::CTextLabel(const CRect& size, UTF8StringPtr text, CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style)
    , text(text)
{}

void CTextLabel::setText(const UTF8String& newText)
{
    if (text == newText)
        return;
    text = newText;
    setDirty(true);
}

void CTextLabel::setTextTruncateMode(TextTruncateMode mode)
{
    truncateMode = mode;
    setDirty(true);
}

void CTextLabel::drawPlatformText(CDrawContext* context, const UTF8String& shown, const CRect& rect)
{
    // Of the truncating modes only head is tested, so the remaining one cuts the tail.
    if (truncateMode == kTruncateNone)
        CParamDisplay::drawPlatformText(context, shown, rect);
    else
        context->drawTruncatedString(shown, rect, getHoriAlign(), truncateMode == kTruncateHead);
}

} // namespace VSTGUI
