/*
 * Turns simple calls into mouse and key events handed straight to a frame that has no parent
 * window. Clicks are built from press and release, and text from single key events.
 */
#include "tests/support/UITestFrame.h"

#include "platform/vstgui/CControl.h"

using VSTGUI::CButtonState;
using VSTGUI::CPoint;

UITestFrame::UITestFrame(const VSTGUI::CRect& size) : frame(new VSTGUI::CFrame(size, nullptr))
{
    frame->open(nullptr);
}

UITestFrame::~UITestFrame()
{
    // Gives up the reference that came with new; the frame is not deleted directly because it is
    // reference counted.
    frame->forget();
}

void UITestFrame::move(double x, double y)
{
    CPoint where(x, y);
    frame->onMouseMoved(where, CButtonState());
}

void UITestFrame::press(double x, double y)
{
    CPoint where(x, y);
    // The pointer arrives before the button goes down, as with a real mouse, so views get their
    // hover events first.
    frame->onMouseMoved(where, CButtonState());
    frame->onMouseDown(where, CButtonState(VSTGUI::kLButton));
}

void UITestFrame::release(double x, double y)
{
    CPoint where(x, y);
    frame->onMouseUp(where, CButtonState(VSTGUI::kLButton));
}

void UITestFrame::click(double x, double y)
{
    press(x, y);
    release(x, y);
}

void UITestFrame::key(unsigned char virt, int32_t character)
{
    VstKeyCode code;
    code.virt = virt;
    code.character = character;
    frame->onKeyDown(code);
}

void UITestFrame::type(const std::string& text)
{
    // One key event per byte. The cast keeps bytes above 127 positive: 0xC3 is sent as 195, not as
    // -61 where char is signed.
    for (char c : text)
        key(0, static_cast<unsigned char>(c));
}

void RecordingListener::valueChanged(VSTGUI::CControl* control)
{
    reports.push_back({control->getTag(), control->getValue()});
}
