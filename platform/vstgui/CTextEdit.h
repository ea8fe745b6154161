#pragma once

#include "platform/vstgui/CTextLabel.h"

namespace VSTGUI {

class IControlListener;

// A one-line text field. While it has the focus it takes the keys: typing inserts at the caret;
// Backspace, Delete, the arrows, Home and End edit and move; Control-V pastes the first line of
// the clipboard; Return, Enter and Escape end the editing. The secure style draws every
// character as a bullet.
class CTextEdit : public CTextLabel
{
public:
    CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr text = nullptr,
              CBitmap* background = nullptr, int32_t style = 0);
    CTextEdit(const CTextEdit& other) = default;
    CView* newCopy() const override { return new CTextEdit(*this); }

    void setText(const UTF8String& newText) override;
    void setSecureStyle(bool state);
    bool getSecureStyle() const { return secure; }
    // With immediate text change every edit is reported, not only the end of the editing.
    void setImmediateTextChange(bool state) { immediateTextChange = state; }
    bool getImmediateTextChange() const { return immediateTextChange; }
    bool isEditing() const { return editing; }
    size_t getCaretPosition() const { return caret; }

    void takeFocus() override;
    void looseFocus() override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;

protected:
    UTF8String getDisplayText() const override;

private:
    void edited(const std::string& text, size_t newCaret);
    void endEditing();

    bool secure = false;
    bool immediateTextChange = false;
    bool editing = false;
    bool changedWhileEditing = false;
    size_t caret = 0;
};

} // namespace VSTGUI
