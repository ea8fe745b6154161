/*
 * Drives the custom controls through a test frame with mouse moves, clicks and wheel turns, then
 * reads back the values, colours, rectangles and bitmaps they end up with. Presses arrive at the
 * fixture's recording listener, while hover callbacks count into a HoverLog handed over as their
 * context. The buttons receive the frame when they are made, whereas the hover label and the
 * scroll view are put into it with addView. The progress bar never enters a frame, so its test
 * releases it by hand.
 */
#include "tests/support/UITestFrame.h"

#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIOnOffButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/KQWIHoverKickButton.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFontDesc.h"

#include <gtest/gtest.h>

using VSTGUI::CColor;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// Enters and leaves are counted apart, so that a leave without an enter can be told from a matched
// pair.
struct HoverLog
{
    int enters = 0;
    int leaves = 0;
};

// A template because each control's callback field takes a pointer to that control's own type. The
// context is cast back without a check, so it must be the address of a HoverLog.
template <typename Control>
void onEnter(void* context, Control*)
{
    ++static_cast<HoverLog*>(context)->enters;
}

template <typename Control>
void onLeave(void* context, Control*)
{
    ++static_cast<HoverLog*>(context)->leaves;
}

class ControlsTest : public testing::Test
{
protected:
    UITestFrame frame;
    RecordingListener listener;
    // Passing false makes the shared pointer take over the reference that new created. Adding
    // another would leave one that is never released.
    VSTGUI::SharedPointer<VSTGUI::CFontDesc> font{new VSTGUI::CFontDesc("Nunito", 14), false};
};

} // namespace

TEST_F(ControlsTest, KickButtonAddsItsLabelBelowItselfAndReportsBothEdges)
{
    auto* button = new CKQWIKickButton(CRect(10, 10, 110, 40), &listener, 4, "Install", frame.get(),
                                       VSTGUI::kCenterText, font, true);
    ASSERT_EQ(2u, frame->getNbViews());
    // Views are drawn in index order, so the label at 0 lies under the button at 1, and the button
    // is the one the mouse finds first.
    EXPECT_EQ(button->titleLabel.get(), frame->getView(0));
    EXPECT_EQ(button, frame->getView(1));
    EXPECT_EQ("Install", button->titleLabel->getText().getString());
    EXPECT_EQ(CColor(12, 191, 242, 255), button->titleLabel->getBackColor());

    // One click on a kick button gives two reports, 1 for the press and 0 for the release, and its
    // value does not stay on.
    frame.click(50, 20);
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_EQ(4, listener.reports[0].tag);
    EXPECT_FLOAT_EQ(1.0f, listener.reports[0].value);
    EXPECT_FLOAT_EQ(0.0f, listener.reports[1].value);

    // The label is a sibling of the button in the frame, not its child, so hiding the button must
    // pass the change on explicitly.
    button->setVisible(false);
    EXPECT_FALSE(button->titleLabel->isVisible());
}

TEST_F(ControlsTest, LockedKickButtonIgnoresClicksButStillHovers)
{
    HoverLog log;
    auto* button =
        new CKQWIKickButton(CRect(10, 10, 110, 40), &listener, 4, "Go", frame.get(), VSTGUI::kCenterText, font, true);
    button->onHoverEnter = onEnter<CKQWIKickButton>;
    button->onHoverEnterContext = &log;
    button->onHoverLeave = onLeave<CKQWIKickButton>;
    button->onHoverLeaveContext = &log;
    // The lock stops presses only: the moves below still recolour the label and call both
    // callbacks, while the click neither reports nor changes the value.
    button->locked = true;

    frame.move(50, 20);
    EXPECT_TRUE(button->hovered);
    EXPECT_EQ(CColor(86, 207, 255, 255), button->titleLabel->getBackColor());
    frame.click(50, 20);
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_FLOAT_EQ(0.0f, button->getValue());
    // Read before the leave, so that the check can show the time does not go backwards. Equality
    // passes, since both readings may fall in the same tick.
    const uint32_t before = button->leaveTime;
    frame.move(300, 200);
    EXPECT_FALSE(button->hovered);
    EXPECT_GE(button->leaveTime, before);
    EXPECT_EQ(CColor(12, 191, 242, 255), button->titleLabel->getBackColor());
    EXPECT_EQ(1, log.enters);
    EXPECT_EQ(1, log.leaves);

    // A callback without its context is not called.
    button->onHoverEnterContext = nullptr;
    frame.move(50, 20);
    EXPECT_EQ(1, log.enters);
}

TEST_F(ControlsTest, OnOffButtonWithoutHoverKeepsColoursButStillLeaves)
{
    HoverLog log;
    auto* button = new CKQWIOnOffButton(CRect(10, 10, 110, 30), &listener, 20, "Save Password?", frame.get(),
                                        VSTGUI::kLeftText, font, true);
    button->onHoverEnter = onEnter<CKQWIOnOffButton>;
    button->onHoverEnterContext = &log;
    button->onHoverLeave = onLeave<CKQWIOnOffButton>;
    button->onHoverLeaveContext = &log;
    button->hoverEnabled = false;
    // A colour that differs from the normal one, so that a recolouring on enter and the restoring
    // on leave can both be seen.
    button->titleLabel->setFontColor(CColor(1, 2, 3, 255));

    frame.move(50, 20);
    EXPECT_FALSE(button->hovered);
    EXPECT_EQ(CColor(1, 2, 3, 255), button->titleLabel->getFontColor());
    EXPECT_EQ(0, log.enters);
    // hoverEnabled holds back the enter only. The leave still sets the font colour to
    // normalFontColor and calls its callback, which gives 0 enters and 1 leave.
    frame.move(300, 200);
    EXPECT_EQ(button->normalFontColor, button->titleLabel->getFontColor()) << "leaving restores";
    EXPECT_EQ(1, log.leaves);

    // An on/off button reports once per click with its new state, here 1 and then 0, where a kick
    // button would have sent four reports for the same clicks.
    frame.click(50, 20);
    frame.click(50, 20);
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_FLOAT_EQ(1.0f, listener.reports[0].value);
    EXPECT_FLOAT_EQ(0.0f, listener.reports[1].value);
    button->locked = true;
    frame.click(50, 20);
    EXPECT_EQ(2u, listener.reports.size());
}

TEST_F(ControlsTest, RadioIconLiesLeftOfTheTitleAndTakesClicks)
{
    VSTGUI::SharedPointer<VSTGUI::CBitmap> radio(loadBitmap("ButtonRadiobutton.png", 2.0), false);
    auto* button = new CKQWIRadioKickButton(CRect(20, 100, 220, 120), &listener, 3, radio, "Mac", frame.get(),
                                            VSTGUI::kLeftText, font, 32, true);
    // The offset of 32 moves the view and its title from 20 to 52, while the mouseable area keeps
    // the whole rectangle from 20 to 220. The icon starts at 20 + 5 = 25 and 100 + 4 = 104.
    EXPECT_EQ(CRect(52, 100, 220, 120), button->getViewSize());
    EXPECT_EQ(CRect(52, 100, 220, 120), button->titleLabel->getViewSize());
    EXPECT_EQ(CRect(20, 100, 220, 120), button->getMouseableArea());
    EXPECT_EQ(CRect(25, 104, 41, 120), button->icon->getViewSize()) << "16 x 16 points at (5, 4)";
    // The icon's own mouse area is empty, so that a click on it goes to the button instead of
    // ending at the icon.
    EXPECT_TRUE(button->icon->getMouseableArea().isEmpty());

    // x = 30 lies left of the button's view, which begins at 52, and hits only because of the
    // wider mouseable area.
    frame.click(30, 110);
    ASSERT_EQ(2u, listener.reports.size()) << "a click on the icon presses the button";

    setRadioChecked(button, true);
    // The offset of 16 points is one icon height, which brings the lower half of the bitmap into
    // view for the checked state.
    EXPECT_EQ(CPoint(0, 16), button->icon->getBackgroundOffset());
    EXPECT_FLOAT_EQ(1.0f, button->getValue());
    EXPECT_EQ(uiColorTable[13], button->titleLabel->getFontColor());
    setRadioChecked(button, false);
    EXPECT_EQ(CPoint(0, 0), button->icon->getBackgroundOffset());
    EXPECT_FLOAT_EQ(0.0f, button->getValue());
    EXPECT_EQ(uiColorTable[6], button->normalFontColor);
    EXPECT_EQ(uiColorTable[6], button->titleLabel->getFontColor());

    button->setVisible(false);
    EXPECT_FALSE(button->icon->isVisible());
}

TEST_F(ControlsTest, CheckboxIconIsCentredAndTheButtonCoversIt)
{
    VSTGUI::SharedPointer<VSTGUI::CBitmap> box(loadBitmap("ButtonCheckbox.png", 2.0), false);
    auto* button = new CKQWICheckboxOnOffButton(CRect(24, 60, 196, 81), &listener, 10000, box, "VST3", frame.get(),
                                                VSTGUI::kLeftText, font, 32, true);
    // Unlike the radio button, the checkbox button's view spans the icon as well. Only the title
    // moves right by 32, to 24 + 32 = 56.
    EXPECT_EQ(CRect(24, 60, 196, 81), button->getViewSize());
    EXPECT_EQ(CRect(56, 60, 196, 81), button->titleLabel->getViewSize());
    EXPECT_EQ(CRect(29, 62, 45, 78), button->icon->getViewSize()) << "int((21 - 16) / 2) = 2";
    frame.click(30, 70);
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_FLOAT_EQ(1.0f, listener.reports[0].value);
    setCheckboxChecked(button, true);
    EXPECT_EQ(CPoint(0, 16), button->icon->getBackgroundOffset());
    EXPECT_EQ(uiColorTable[13], button->titleLabel->getFontColor());
}

TEST_F(ControlsTest, HoverKickButtonSwapsItsBitmap)
{
    VSTGUI::SharedPointer<VSTGUI::CBitmap> normal(loadBitmap("ButtonPreferences.png", 2.0), false);
    VSTGUI::SharedPointer<VSTGUI::CBitmap> hover(loadBitmap("ButtonPreferencesHover.png", 2.0), false);
    KQWIHoverKickButton* button = addHoverKickButton(frame.get(), &listener, 14, normal, hover, 300, 20);
    EXPECT_EQ(CRect(300, 20, 324, 44), button->getViewSize()) << "the bitmap's width, half its height";
    EXPECT_EQ(normal.get(), button->getBackground());
    // The bitmaps are compared by pointer, so the button must show the very objects it was given
    // and not copies.
    frame.move(310, 30);
    EXPECT_EQ(hover.get(), button->getBackground());
    frame.move(10, 250);
    EXPECT_EQ(normal.get(), button->getBackground());
    frame.click(310, 30);
    EXPECT_EQ(2u, listener.reports.size());
}

TEST_F(ControlsTest, HoverTextLabelReportsWithoutChangingColours)
{
    HoverLog log;
    auto* label = new CKQHoverTextLabel(CRect(0, 0, 100, 20), "Formats", "Pick the formats", nullptr, 7);
    label->setFontColor(CColor(9, 9, 9, 255));
    label->onHoverEnter = onEnter<CKQHoverTextLabel>;
    label->onHoverEnterContext = &log;
    label->onHoverLeave = onLeave<CKQHoverTextLabel>;
    label->onHoverLeaveContext = &log;
    // The frame takes over the label's reference here, so the test does not call forget.
    frame->addView(label);
    EXPECT_EQ(0, label->getStyle());
    EXPECT_EQ("Pick the formats", label->info);
    frame.move(10, 10);
    EXPECT_TRUE(label->hovered);
    frame.move(300, 200);
    EXPECT_FALSE(label->hovered);
    EXPECT_EQ(1, log.enters);
    EXPECT_EQ(1, log.leaves);
    EXPECT_EQ(CColor(9, 9, 9, 255), label->getFontColor());
}

TEST(CKQWIProgressBarTest, PercentageIsCutToWholePercent)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // 0.375 gives 37.5 and must become 37, not 38. The float 0.29 is a little below 0.29: its
    // product with 100 is about 28.9999992 in double and would be cut to 28, but rounds to 29 in
    // float, which this case expects.
    const Case cases[] = {{0.0f, "0%"}, {0.375f, "37%"}, {0.29f, "29%"}, {0.999f, "99%"}, {1.0f, "100%"}};
    auto* bar = new CKQWIProgressBar(CRect(0, 0, 100, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bar->value = c.value;
        EXPECT_EQ(c.text, bar->getPercentageString());
    }
    bar->forget();
}

TEST(CKQWIScrollViewTest, WheelSlowsDownOnlyForLongContent)
{
    // The factor is capped at 1, so short content does not scroll faster: heights 200 and 600 both
    // give 1, and 1400 gives 0.5.
    EXPECT_FLOAT_EQ(1.0f, CKQWIScrollView::wheelFactor(600));
    EXPECT_FLOAT_EQ(1.0f, CKQWIScrollView::wheelFactor(200));
    EXPECT_FLOAT_EQ(0.5f, CKQWIScrollView::wheelFactor(1400));

    struct Case
    {
        double height;
        double expected;
    };
    const Case cases[] = {{600, VSTGUI::CScrollView::kWheelStep}, {1400, VSTGUI::CScrollView::kWheelStep * 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // A new frame and scroll view for each case, so that the offset starts at zero and shows a
        // single wheel turn.
        UITestFrame frame;
        // The view is 14 points wider than its content, which leaves room for the scrollbar. Both
        // heights exceed the 100 visible points by more than one step, so the end of the content
        // does not cut the movement short.
        auto* scroll = new CKQWIScrollView(CRect(0, 0, 114, 100), CRect(0, 0, 100, c.height),
                                           VSTGUI::CScrollView::kVerticalScrollbar, 14);
        frame->addView(scroll);
        frame->onWheel(CPoint(50, 50), VSTGUI::kMouseWheelAxisY, -1.0f, VSTGUI::CButtonState());
        EXPECT_DOUBLE_EQ(c.expected, scroll->getScrollOffset().y);
    }
}

TEST_F(ControlsTest, LinkButtonCarriesItsAddress)
{
    auto* link = new CKQWILinkButton(CRect(0, 0, 100, 20), &listener, 0, "Forgot Password?", frame.get(),
                                     VSTGUI::kLeftText, font, true);
    EXPECT_STREQ("", link->url);
    // url is an array inside the button, not a pointer, so sizeof gives its capacity and longer
    // text would not fit.
    EXPECT_EQ(1025u, sizeof(link->url)) << "1024 characters and the terminator";
}
