#include "ui/CKQWatermarkTextEdit.h"

#include "platform/vstgui/CViewContainer.h"

#include <cstring>

using VSTGUI::CColor;
using VSTGUI::kTransparentCColor;

CKQWatermarkTextEdit::CKQWatermarkTextEdit(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                                           VSTGUI::CViewContainer* container, const char* watermarkText, bool secure,
                                           const char* text, VSTGUI::CBitmap* background, int32_t style)
    : CTextEdit(size, listener, tag, text, background, style)
    , watermark(watermarkText != nullptr ? watermarkText : "")
    , normalSize(size)
{
    setSecureStyle(secure);
    CTextEdit::setFrameColor(kTransparentCColor);
    CTextEdit::setBackColor(kTransparentCColor);
    CTextEdit::setFontColor(kTransparentCColor);
    setImmediateTextChange(true);
    watermarkLabel =
        VSTGUI::SharedPointer<VSTGUI::CTextLabel>(new VSTGUI::CTextLabel(size, watermark.c_str(), nullptr, 0), false);
    watermarkLabel->setBackColor(kTransparentCColor);
    watermarkLabel->setHoriAlign(VSTGUI::kLeftText);
    if (container != nullptr) {
        watermarkLabel->remember();
        container->addView(watermarkLabel);
        container->addView(this);
    }
}

void CKQWatermarkTextEdit::setVisible(bool state)
{
    watermarkLabel->setVisible(state);
    CTextEdit::setVisible(state);
}

int32_t CKQWatermarkTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    // Only Return: the keypad's Enter has its own virtual key.
    if (keyCode.virt == VKEY_RETURN)
        returnPressed.exchange(true);
    return CTextEdit::onKeyDown(keyCode);
}

void CKQWatermarkTextEdit::takeFocus()
{
    // Set before CTextEdit::takeFocus, which opens the platform's text field with the edit's
    // colours.
    CTextEdit::setBackColor(activeBackColor);
    if (CView* parent = getParentView())
        parent->looseFocus();
    CTextEdit::takeFocus();
    watermarkLabel->setText("");
    if (resizeOnFocus)
        setViewSize(VSTGUI::CRect(normalSize.left + 11, normalSize.top, normalSize.right - 39, normalSize.bottom));
    focused = true;
    setActive(true);
}

void CKQWatermarkTextEdit::looseFocus()
{
    // Transparent again, so that the label's background and watermark show through.
    CTextEdit::setBackColor(kTransparentCColor);
    // Only zero or non-zero matters, so the limit of 256 doesn't restrict the text's length.
    const bool empty = strnlen(getText().data(), 256) == 0;
    if (empty)
        watermarkLabel->setText(watermark.c_str());
    // Cleared before CTextEdit::looseFocus, so that a setText made from there can bring the
    // watermark back.
    focused = false;
    watermarkLabel->invalid();
    CTextEdit::looseFocus();
    if (resizeOnFocus)
        setViewSize(normalSize);
    // A field that holds text keeps its active colours after losing focus.
    if (empty)
        setActive(false);
}

void CKQWatermarkTextEdit::setText(const VSTGUI::UTF8String& text)
{
    CTextEdit::setText(text);
    // While focused, even empty text leaves the watermark hidden, so it can't appear behind the
    // cursor.
    if (focused || !getText().empty())
        watermarkLabel->setText("");
    else
        watermarkLabel->setText(watermark.c_str());
}

void CKQWatermarkTextEdit::setColorSheme(const CColor& activeFont, const CColor& inactiveFont, const CColor& activeBack,
                                         const CColor& inactiveBack)
{
    activeFontColor = activeFont;
    inactiveFontColor = inactiveFont;
    activeBackColor = activeBack;
    inactiveBackColor = inactiveBack;
    watermarkLabel->setBackColor(inactiveBack);
    CTextEdit::setBackColor(kTransparentCColor);
    CTextEdit::setFontColor(inactiveFont);
}

void CKQWatermarkTextEdit::setActive(bool state)
{
    active = state;
    // The background goes to the label, since the edit above it is transparent when unfocused.
    watermarkLabel->setBackColor(state ? activeBackColor : inactiveBackColor);
    CTextEdit::setFontColor(state ? activeFontColor : inactiveFontColor);
    setDirty(true);
}

// Sets both states to one colour, so setActive no longer changes the background until
// setColorSheme gives separate ones.
void CKQWatermarkTextEdit::setBackColor(const CColor& color)
{
    watermarkLabel->setBackColor(color);
    CTextEdit::setBackColor(kTransparentCColor);
    activeBackColor = color;
    inactiveBackColor = color;
}

void CKQWatermarkTextEdit::setFontColor(const CColor& color)
{
    CTextEdit::setFontColor(color);
    // Both states get the colour here too, or the next setActive would bring the old one back.
    activeFontColor = color;
    inactiveFontColor = color;
}

void CKQWatermarkTextEdit::setWatermarkColor(const CColor& color)
{
    watermarkColor = color;
    watermarkLabel->setFontColor(color);
}

// This setter and the next three change label and edit together, so the watermark stays where
// typed text will appear.
void CKQWatermarkTextEdit::setFont(VSTGUI::CFontDesc* font)
{
    watermarkLabel->setFont(font);
    CTextEdit::setFont(font);
}

void CKQWatermarkTextEdit::setHoriAlign(VSTGUI::CHoriTxtAlign align)
{
    watermarkLabel->setHoriAlign(align);
    CTextEdit::setHoriAlign(align);
}

void CKQWatermarkTextEdit::setFrameWidth(VSTGUI::CCoord width)
{
    watermarkLabel->setFrameWidth(width);
    CTextEdit::setFrameWidth(width);
}

void CKQWatermarkTextEdit::setTextInset(const VSTGUI::CPoint& inset)
{
    watermarkLabel->setTextInset(inset);
    CTextEdit::setTextInset(inset);
}

void CKQWatermarkTextEdit::requestFocus()
{
    takeFocus();
}

bool CKQWatermarkTextEdit::getAndClearReturnPressed()
{
    // The plain load avoids a write on polls that find nothing. The exchange then reads and clears
    // in one step, so a press is reported once.
    if (!returnPressed.load())
        return false;
    return returnPressed.exchange(false);
}
