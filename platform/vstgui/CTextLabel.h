#pragma once

#include "platform/vstgui/CParamDisplay.h"

namespace VSTGUI {

class CTextLabel : public CParamDisplay
{
public:
    enum TextTruncateMode
    {
        kTruncateNone = 0,
        kTruncateHead,
        kTruncateTail,
    };

    CTextLabel(const CRect& size, UTF8StringPtr text = nullptr, CBitmap* background = nullptr, int32_t style = 0);
    CTextLabel(const CTextLabel& other) = default;
    CView* newCopy() const override { return new CTextLabel(*this); }

    // Setting an equal text does nothing, so it causes no redraw. The constructor fills the member
    // directly and does not come through here.
    virtual void setText(const UTF8String& newText);
    virtual const UTF8String& getText() const { return text; }
    void setTextTruncateMode(TextTruncateMode mode);
    TextTruncateMode getTextTruncateMode() const { return truncateMode; }

protected:
    UTF8String getDisplayText() const override { return text; }
    void drawPlatformText(CDrawContext* context, const UTF8String& text, const CRect& rect) override;

private:
    UTF8String text;
    TextTruncateMode truncateMode = kTruncateNone;
};

} // namespace VSTGUI
