/*
 * Drives a text field together with the separate label behind it that shows its placeholder. The
 * placeholder is hidden by emptying the label's text, which happens while the field has the focus
 * or holds text. A focused field paints its own background; otherwise it is transparent and the
 * label's background shows through. The tests move the focus by clicks and calls and then read
 * both views.
 */
#include "tests/support/UITestFrame.h"

#include "ui/CKQWatermarkTextEdit.h"

#include "platform/vstgui/CFontDesc.h"

#include <gtest/gtest.h>

using VSTGUI::CColor;
using VSTGUI::CRect;

namespace {

// Four different colours, so that a check tells exactly which one was applied.
const CColor activeFont(1, 1, 1, 255), inactiveFont(2, 2, 2, 255);
const CColor activeBack(3, 3, 3, 255), inactiveBack(4, 4, 4, 255);

class WatermarkTest : public testing::Test
{
protected:
    // The constructor puts the field and its label into the frame, so the tests use the pointer
    // without deleting it.
    CKQWatermarkTextEdit* makeField(const char* text, bool secure = false)
    {
        auto* field = new CKQWatermarkTextEdit(CRect(10, 47, 296, 72), &listener, 11, frame.get(),
                                               "search for products...", secure, text, nullptr, 0);
        field->setColorSheme(activeFont, inactiveFont, activeBack, inactiveBack);
        return field;
    }

    UITestFrame frame;
    RecordingListener listener;
};

} // namespace

TEST_F(WatermarkTest, ReturnRaisesTheFlagOnceAndEnterDoesNot)
{
    CKQWatermarkTextEdit* field = makeField("");
    field->requestFocus();
    // Enter goes first, so a flag wrongly raised by it would be seen before Return is sent.
    frame.key(VKEY_ENTER);
    EXPECT_FALSE(field->getAndClearReturnPressed());
    field->requestFocus();
    frame.key(VKEY_RETURN);
    EXPECT_TRUE(field->getAndClearReturnPressed());
    // Reading the flag clears it, so one Return is acted on once.
    EXPECT_FALSE(field->getAndClearReturnPressed());
}

TEST_F(WatermarkTest, FocusHidesThePlaceholderAndLossShowsItWhenEmpty)
{
    CKQWatermarkTextEdit* field = makeField("");
    EXPECT_EQ(2u, frame->getNbViews());
    EXPECT_EQ(field->watermarkLabel.get(), frame->getView(0)) << "the label lies behind the field";
    EXPECT_EQ("search for products...", field->watermarkLabel->getText().getString());
    EXPECT_TRUE(field->isActive()) << "active from construction";

    // (100, 60) lies inside the field, which spans 10 to 296 and 47 to 72. The click at (350, 250)
    // below lies outside and takes the focus away.
    frame.click(100, 60);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field, frame->getFocusView());
    EXPECT_EQ("", field->watermarkLabel->getText().getString());
    EXPECT_EQ(activeBack, field->getBackColor()) << "the field paints itself while focused";
    EXPECT_EQ(activeFont, field->getFontColor());

    frame.click(350, 250);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ("search for products...", field->watermarkLabel->getText().getString());
    // Active from construction, the field becomes inactive once it loses the focus while empty.
    EXPECT_FALSE(field->isActive());
    EXPECT_EQ(inactiveBack, field->watermarkLabel->getBackColor());
    EXPECT_EQ(inactiveFont, field->getFontColor());
    EXPECT_EQ(VSTGUI::kTransparentCColor, field->getBackColor());

    frame.click(100, 60);
    frame.type("eq");
    EXPECT_EQ("", field->watermarkLabel->getText().getString()) << "typing leaves the label alone";
    frame.click(350, 250);
    EXPECT_EQ("eq", field->getText().getString());
    // Text keeps the field active without the focus, and keeps the placeholder away.
    EXPECT_TRUE(field->isActive());
    EXPECT_EQ("", field->watermarkLabel->getText().getString());
    ASSERT_EQ(2u, listener.reports.size()) << "every edit is reported";
    EXPECT_EQ(11, listener.reports[0].tag);
}

TEST_F(WatermarkTest, SetTextShowsThePlaceholderOnlyWhenEmptyAndUnfocused)
{
    // Starts with text, so setting an empty one in the first row is a real change.
    CKQWatermarkTextEdit* field = makeField("x");
    struct Case
    {
        const char* what;
        bool focus;
        const char* text;
        const char* label;
    };
    // The rows share one field and nothing takes the focus away again, so the focused row has to
    // come last.
    const Case cases[] = {
        {"empty, no focus", false, "", "search for products..."},
        {"text, no focus", false, "abc", ""},
        {"empty, focused", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.focus)
            field->requestFocus();
        field->setText(c.text);
        EXPECT_EQ(c.label, field->watermarkLabel->getText().getString());
    }
}

TEST_F(WatermarkTest, ResizeOnFocusNarrowsTheFieldWhileFocused)
{
    CKQWatermarkTextEdit* field = makeField("");
    field->resizeOnFocus = true;
    field->requestFocus();
    // The left edge moves in by 11 and the right one by 39, so the width drops from 286 to 236;
    // the height stays.
    EXPECT_EQ(CRect(21, 47, 257, 72), field->getViewSize());
    field->requestFocus();
    EXPECT_EQ(CRect(21, 47, 257, 72), field->getViewSize()) << "asking twice narrows once";
    frame->setFocusView(nullptr);
    // The field returns to its exact old rectangle, so repeated focus changes do not shrink it
    // step by step.
    EXPECT_EQ(CRect(10, 47, 296, 72), field->getViewSize());
}

TEST_F(WatermarkTest, SettersReachTheLabelAndTheField)
{
    CKQWatermarkTextEdit* field = makeField("");
    // The colour goes to the label behind, and the field stays transparent so that the label can
    // be seen.
    field->setBackColor(CColor(9, 9, 9, 255));
    EXPECT_EQ(CColor(9, 9, 9, 255), field->watermarkLabel->getBackColor());
    EXPECT_EQ(VSTGUI::kTransparentCColor, field->getBackColor());
    field->setWatermarkColor(CColor(5, 5, 5, 255));
    EXPECT_EQ(CColor(5, 5, 5, 255), field->watermarkLabel->getFontColor());
    field->setTextInset(VSTGUI::CPoint(10, 0));
    EXPECT_EQ(VSTGUI::CPoint(10, 0), field->watermarkLabel->getTextInset());
    EXPECT_EQ(VSTGUI::CPoint(10, 0), field->getTextInset());
    // Hiding the field must hide the label too, or the placeholder would remain on the page alone.
    field->setVisible(false);
    EXPECT_FALSE(field->watermarkLabel->isVisible());
    EXPECT_FALSE(field->isVisible());
}
