#pragma once

#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/SharedPointer.h"

#include <atomic>
#include <string>

namespace VSTGUI {
class CViewContainer;
}

// The one-line text field of the sign-in and selection pages. It draws nothing of its own
// while unfocused: a label with the same rectangle behind it paints the background (active or
// inactive colours) and shows the placeholder while the field is empty and unfocused. Return
// raises a flag that the editor's idle step polls.
class CKQWatermarkTextEdit : public VSTGUI::CTextEdit
{
public:
    // Adds the placeholder label, then the field, to container. Every edit is reported.
    CKQWatermarkTextEdit(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                         VSTGUI::CViewContainer* container, const char* watermark, bool secure, const char* text,
                         VSTGUI::CBitmap* background, int32_t style);

    void setVisible(bool state) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    void looseFocus() override;
    void takeFocus() override;
    void setFont(VSTGUI::CFontDesc* font) override;
    void setFontColor(const VSTGUI::CColor& color) override;
    void setBackColor(const VSTGUI::CColor& color) override;
    void setHoriAlign(VSTGUI::CHoriTxtAlign align) override;
    void setFrameWidth(VSTGUI::CCoord width) override;
    virtual void setWatermarkColor(const VSTGUI::CColor& color);
    // Active font, inactive font, active back, inactive back.
    virtual void setColorSheme(const VSTGUI::CColor& activeFont, const VSTGUI::CColor& inactiveFont,
                               const VSTGUI::CColor& activeBack, const VSTGUI::CColor& inactiveBack);
    void setTextInset(const VSTGUI::CPoint& inset) override;
    void setText(const VSTGUI::UTF8String& text) override;
    virtual void requestFocus();
    // True once per Return pressed since the last call.
    virtual bool getAndClearReturnPressed();
    virtual void setActive(bool state);

    bool isFocused() const { return focused; }
    bool isActive() const { return active; }
    const std::string& getWatermark() const { return watermark; }

    VSTGUI::SharedPointer<VSTGUI::CTextLabel> watermarkLabel;
    // Set directly by a page: while focused the field is 11 points shorter on the left and 39
    // on the right.
    bool resizeOnFocus = false;

private:
    std::atomic<bool> returnPressed{false};
    bool focused = false;
    std::string watermark;
    VSTGUI::CColor watermarkColor = VSTGUI::kTransparentCColor;
    VSTGUI::CRect normalSize;
    VSTGUI::CColor activeBackColor = VSTGUI::kTransparentCColor;
    VSTGUI::CColor activeFontColor = VSTGUI::kTransparentCColor;
    VSTGUI::CColor inactiveBackColor = VSTGUI::kTransparentCColor;
    VSTGUI::CColor inactiveFontColor = VSTGUI::kTransparentCColor;
    bool active = true;
};
