/*
 * Edits a line of UTF-8 text at a caret that is a byte offset into the string. takeFocus() starts
 * editing and looseFocus() ends it; outside that span keys are refused. onKeyDown() builds the
 * changed string and hands it with the new caret to edited(), which stores both. Listeners hear of
 * each edit with immediateTextChange, otherwise once when editing ends. The secure style replaces
 * characters in the display only, not in the stored text.
 */
#include "platform/vstgui/CTextEdit.h"

#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CFrame.h"

#include <gtk/gtk.h>

#include <string>

namespace VSTGUI {

namespace {

// The first line of the desktop clipboard's text; empty without a display.
std::string clipboardLine()
{
    if (gdk_display_get_default() == nullptr)
        return {};
    // GTK runs its main loop while it waits for the clipboard owner, so other events may be
    // handled before this returns. The returned string belongs to the caller, hence the g_free().
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (text == nullptr)
        return {};
    std::string line(text);
    g_free(text);
    const size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    // Invalid UTF-8 rejects the whole line, since the caret steps depend on well-formed sequences.
    if (!g_utf8_validate(line.c_str(), static_cast<gssize>(line.size()), nullptr))
        return {};
    std::string kept;
    // Drops control characters such as tabs. Bytes of multi-byte characters are 0x80 or higher and
    // pass, which is why the comparison is unsigned.
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            kept += c;
    return kept;
}

bool isContinuation(char c)
{
    // UTF-8 continuation bytes have the top bits 10: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3
    // gives 0xC0.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps back over continuation bytes to the start of a character: in the bytes 61 C3 A9, position
// 3 leads to 1. nextCharacter() makes the opposite step, from 1 to 3.
size_t previousCharacter(const std::string& text, size_t position)
{
    if (position == 0)
        return 0;
    --position;
    while (position > 0 && isContinuation(text[position]))
        --position;
    return position;
}

size_t nextCharacter(const std::string& text, size_t position)
{
    if (position >= text.size())
        return text.size();
    ++position;
    while (position < text.size() && isContinuation(text[position]))
        ++position;
    return position;
}

// Code points outside Unicode and surrogates are refused.
std::string encodeUtf8(int32_t codePoint)
{
    std::string out;
    // As unsigned, a negative code becomes a huge number and fails the upper limit below.
    const auto c = static_cast<uint32_t>(codePoint);
    if (c < 0x20 || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte takes the high bits and the next byte the low six: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Gives one bullet per character rather than per byte, so the masked text shows the true character
// count.
std::string bullets(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i = nextCharacter(text, i))
        out += "\u2022";
    return out;
}

} // namespace

CTextEdit::CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr text,
                     CBitmap* background, int32_t style)
    : CTextLabel(size, text, background, style)
{
    setListener(listener);
    setTag(tag);
    setWantsFocus(true);
    caret = getText().length();
}

void CTextEdit::setText(const UTF8String& newText)
{
    CTextLabel::setText(newText);
    // While editing, the caret keeps its place unless the new text is too short for it; otherwise
    // it goes to the end.
    if (caret > getText().length() || !editing)
        caret = getText().length();
}

void CTextEdit::setSecureStyle(bool state)
{
    secure = state;
    setDirty(true);
}

UTF8String CTextEdit::getDisplayText() const
{
    return secure ? UTF8String(bullets(getText().getString())) : getText();
}

void CTextEdit::takeFocus()
{
    editing = true;
    changedWhileEditing = false;
    caret = getText().length();
    // Registers with the frame only if the frame doesn't already name this view as its focus, as
    // when takeFocus() is called directly.
    if (CFrame* frame = getFrame())
        if (frame->getFocusView() != this)
            frame->adoptFocusView(this);
    setDirty(true);
}

void CTextEdit::looseFocus()
{
    // Remembered because the flag is cleared before it is needed below; a repeated call then finds
    // it false and reports nothing.
    const bool wasEditing = editing;
    editing = false;
    if (CFrame* frame = getFrame())
        frame->releaseFocusView(this);
    setDirty(true);
    // With immediateTextChange each edit has already been reported by edited().
    if (wasEditing && changedWhileEditing && !immediateTextChange)
        valueChanged();
    changedWhileEditing = false;
}

void CTextEdit::endEditing()
{
    // When the frame holds this view as its focus, the change goes through the frame so that both
    // agree; otherwise editing ends directly.
    CFrame* frame = getFrame();
    if (frame != nullptr && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    else
        looseFocus();
}

void CTextEdit::draw(CDrawContext* context)
{
    CTextLabel::draw(context);
    if (!editing)
        return;
    CRect textRect = getViewSize();
    textRect.inset(getTextInset().x, getTextInset().y);
    context->setFont(getFont());
    const std::string shown = getDisplayText().getString();
    // The part before the caret is measured in the form in which it is drawn, so the caret also
    // fits between bullets.
    const std::string before =
        secure ? bullets(getText().getString().substr(0, caret)) : getText().getString().substr(0, caret);
    const CCoord full = context->getStringWidth(shown);
    const CCoord prefix = context->getStringWidth(before);
    // The caret follows the alignment of the text. In an area 100 wide starting at 0, with text 40
    // wide and 10 of it before the caret, x is 10 on the left, 30 + 10 = 40 centred and 60 + 10 =
    // 70 on the right.
    CCoord x = textRect.left + prefix;
    if (getHoriAlign() == kCenterText)
        x = textRect.left + (textRect.getWidth() - full) / 2 + prefix;
    else if (getHoriAlign() == kRightText)
        x = textRect.right - full + prefix;
    const CCoord height = getFont() != nullptr ? getFont()->getSize() : 12;
    const CCoord middle = textRect.top + textRect.getHeight() / 2;
    context->setFrameColor(getFontColor());
    context->setLineWidth(1);
    // Half a point centres the line of width 1 on a pixel column when x is whole; on the boundary
    // it would blur over two.
    context->drawLine(CPoint(x + 0.5, middle - height / 2), CPoint(x + 0.5, middle + height / 2));
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    // A click while already editing changes nothing, and the caret stays where it is.
    if (!editing) {
        if (CFrame* frame = getFrame())
            frame->setFocusView(this);
        else
            takeFocus();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::edited(const std::string& text, size_t newCaret)
{
    // Text and caret are both in place before valueChanged(), so a listener that calls setText()
    // works on the new state.
    CTextLabel::setText(UTF8String(text));
    caret = newCaret;
    changedWhileEditing = true;
    setDirty(true);
    if (immediateTextChange)
        valueChanged();
}

int32_t CTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    if (!editing)
        return -1;
    const std::string text = getText().getString();
    switch (keyCode.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
    // All three keys end editing and keep the text typed so far.
    case VKEY_ESCAPE: endEditing(); return 1;
    case VKEY_BACK:
        if (caret > 0) {
            // Removes a whole character, not a byte: with 61 C3 A9 and the caret at 3, start is 1
            // and just 61 remains. At the very start nothing changes, but the key still counts as
            // handled.
            const size_t start = previousCharacter(text, caret);
            edited(text.substr(0, start) + text.substr(caret), start);
        }
        return 1;
    case VKEY_DELETE:
        if (caret < text.size())
            edited(text.substr(0, caret) + text.substr(nextCharacter(text, caret)), caret);
        return 1;
    case VKEY_LEFT:
        caret = previousCharacter(text, caret);
        setDirty(true);
        return 1;
    case VKEY_RIGHT:
        caret = nextCharacter(text, caret);
        setDirty(true);
        return 1;
    case VKEY_HOME:
        caret = 0;
        setDirty(true);
        return 1;
    case VKEY_END:
        caret = text.size();
        setDirty(true);
        return 1;
    default: break;
    }
    // Must come before the insertion below, or a shortcut's letter would be typed into the text;
    // all but paste are passed back as unhandled.
    if (keyCode.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND)) {
        if (keyCode.character != 'v' && keyCode.character != 'V')
            return -1;
        const std::string pasted = clipboardLine();
        if (!pasted.empty())
            edited(text.substr(0, caret) + pasted + text.substr(caret), caret + pasted.size());
        return 1;
    }
    // The space key may arrive as a virtual key without a character.
    const int32_t character = keyCode.virt == VKEY_SPACE && keyCode.character == 0 ? ' ' : keyCode.character;
    const std::string inserted = encodeUtf8(character);
    // An empty result means a code that can't be typed, such as 0 from a key without a character,
    // so the key is left unhandled.
    if (inserted.empty())
        return -1;
    edited(text.substr(0, caret) + inserted + text.substr(caret), caret + inserted.size());
    return 1;
}

} // namespace VSTGUI
