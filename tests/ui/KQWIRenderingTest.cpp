/*
 * Draws the controls into an off-screen frame and judges the pixels. One test compares a whole
 * page, filled by buildPage, with a stored reference image; the others compare one pixel before
 * and after the pointer enters a button, and whole images of text fields with each other. Colours
 * and fonts are picked by index from uiColorTable and KQWIResources, so a change to either table
 * shows up here as a changed image.
 */
#include "tests/support/PageTestSupport.h"
#include "tests/support/UITestFrame.h"

#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIOnOffButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "ui/CKQWIView.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/CScrollbar.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using VSTGUI::CColor;
using VSTGUI::COffscreenContext;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// Takes indices into uiColorTable, not colours. It sets the normal and hover pair on the button
// and copies the normal pair to the title label, so the button starts in its unhovered look. The
// frame colour is index 10 for every button styled here.
void styleTitle(CKQWIKickButton* button, int back, int hoverBack, int font, int hoverFont)
{
    button->normalBackColor = uiColorTable[back];
    button->hoverBackColor = uiColorTable[hoverBack];
    button->normalFontColor = uiColorTable[font];
    button->hoverFontColor = uiColorTable[hoverFont];
    button->frameColor = uiColorTable[10];
    // Assigning the button's fields does not touch the label that already exists, so the label
    // gets the colours separately.
    button->titleLabel->setBackColor(button->normalBackColor);
    button->titleLabel->setFontColor(button->normalFontColor);
    button->titleLabel->setFrameColor(button->frameColor);
}

// A page of every control, laid out as the pages use them.
void buildPage(VSTGUI::CFrame* frame, KQWIResources& resources, VSTGUI::IControlListener* listener)
{
    frame->setBackgroundColor(uiColorTable[4]);
    auto* logo = new VSTGUI::CViewContainer(resources.logoRect);
    logo->setBackground(resources.logoBitmap);
    frame->addView(logo);
    frame->addView(createTextLabel(CRect(0, 0, 640, 116), "Check for Updates", uiColorTable[8], uiColorTable[10],
                                   VSTGUI::kCenterText, resources.fonts[15], uiColorTable[10]));

    // The button gets the frame through its constructor, and no addView follows, unlike for the
    // logo and the label above.
    new CKQWIKickButton(CRect(30, 130, 230, 165), listener, 1, "Download & Install", frame, VSTGUI::kCenterText,
                        resources.fonts[14], true);
    auto* locked = new CKQWIKickButton(CRect(250, 130, 450, 165), listener, 2, "Locked", frame, VSTGUI::kCenterText,
                                       resources.fonts[14], true);
    locked->locked = true;
    // The normal and hover indices are equal, 12 and 7, so the locked button has the same colours
    // with and without the pointer over it.
    styleTitle(locked, 12, 12, 7, 7);

    auto* radioOn = new CKQWIRadioKickButton(CRect(30, 185, 230, 205), listener, 3, resources.radioBitmap, "Mac", frame,
                                             VSTGUI::kLeftText, resources.fonts[17], 32, true);
    // The background is index 10 in both states; only the title changes, from 6 to 13, under the
    // pointer.
    styleTitle(radioOn, 10, 10, 6, 13);
    setRadioChecked(radioOn, true);
    auto* radioOff =
        new CKQWIRadioKickButton(CRect(30, 205, 230, 225), listener, 4, resources.radioBitmap, "Windows 64-bit", frame,
                                 VSTGUI::kLeftText, resources.fonts[17], 32, true);
    styleTitle(radioOff, 10, 10, 6, 13);
    // One radio button is on and one is off, so that the single reference image covers both
    // states. The two checkboxes below do the same.
    setRadioChecked(radioOff, false);

    // The false makes the shared pointer adopt the reference that loadBitmap returns instead of
    // adding one. With a second reference the bitmap would outlive its last user.
    VSTGUI::SharedPointer<VSTGUI::CBitmap> box(loadBitmap("ButtonCheckbox.png", 2.0), false);
    auto* checked = new CKQWICheckboxOnOffButton(CRect(250, 185, 450, 206), listener, 5, box, "AAX", frame,
                                                 VSTGUI::kLeftText, resources.fonts[17], 32, true);
    setCheckboxChecked(checked, true);
    auto* unchecked = new CKQWICheckboxOnOffButton(CRect(250, 206, 450, 227), listener, 6, box, "VST3", frame,
                                                   VSTGUI::kLeftText, resources.fonts[17], 32, true);
    setCheckboxChecked(unchecked, false);

    auto* link = new CKQWILinkButton(CRect(470, 185, 620, 205), listener, 7, "Forgot Password?", frame,
                                     VSTGUI::kLeftText, resources.fonts[5], true);
    styleTitle(link, 10, 10, 6, 13);
    auto* onOff = new CKQWIOnOffButton(CRect(470, 205, 620, 225), listener, 8, "Save Password?", frame,
                                       VSTGUI::kLeftText, resources.fonts[5], true);
    onOff->titleLabel->setFontColor(uiColorTable[6]);

    auto* frameImage = loadBitmap("ProgressBarFrame.png", 2.0);
    auto* barFrame =
        new VSTGUI::CViewContainer(CRect(30, 245, 30 + frameImage->getWidth(), 246 + frameImage->getHeight()));
    barFrame->setBackground(frameImage);
    // The container holds its own reference to its background, so the one from loadBitmap is given
    // back here. The image's size has been read before this point.
    frameImage->forget();
    frame->addView(barFrame);
    auto* bar = new CKQWIProgressBar(CRect(32, 248, 422, 273));
    // The value must be set before the percentage label is made, because the label takes its text
    // from the bar once, at creation.
    bar->value = 0.62f;
    frame->addView(bar);
    // The label has the bar's own rectangle and is added after it, so the text is drawn on top of
    // the bar.
    auto* percent = createTextLabel(bar->getViewSize(), bar->getPercentageString().c_str(), uiColorTable[1],
                                    uiColorTable[10], VSTGUI::kCenterText, resources.fonts[6], uiColorTable[10]);
    frame->addView(percent);

    auto* search = new CKQWatermarkTextEdit(CRect(30, 295, 316, 320), listener, 11, frame, "search for products...",
                                            false, "", nullptr, 0);
    // The order is active font, inactive font, active background, inactive background.
    search->setColorSheme(uiColorTable[4], uiColorTable[3], uiColorTable[6], uiColorTable[3]);
    search->setWatermarkColor(uiColorTable[5]);
    search->setFrameWidth(0);
    search->setFont(resources.fonts[21]);
    search->setHoriAlign(VSTGUI::kLeftText);
    search->setTextInset(CPoint(25, 0));
    // The placeholder is a label of its own behind the field, so shape and radius are set on both
    // views. The casts give the two pointers one common type, which the braced list needs.
    for (VSTGUI::CParamDisplay* part : {static_cast<VSTGUI::CParamDisplay*>(search->watermarkLabel.get()),
                                        static_cast<VSTGUI::CParamDisplay*>(search)}) {
        part->setStyle(VSTGUI::kRoundRectStyle);
        part->setRoundRectRadius(6);
    }

    auto* hover = new CKQHoverTextLabel(CRect(340, 295, 620, 320), "Installation Type", "", nullptr, 0);
    hover->setFontColor(uiColorTable[6]);
    hover->setBackColor(uiColorTable[10]);
    hover->setFrameColor(uiColorTable[10]);
    hover->setFont(resources.fonts[16]);
    hover->setHoriAlign(VSTGUI::kLeftText);
    frame->addView(hover);

    frame->addView(new CKQWIView(CRect(30, 335, 620, 336), CColor(155, 157, 160, 255)));
    // Added before the scroll view, so it is drawn beneath the right edge where the view's
    // scrollbar runs.
    auto* track = createTextLabel(CRect(604, 350, 614, 450), "", uiColorTable[8], uiColorTable[23], VSTGUI::kCenterText,
                                  resources.fonts[0], uiColorTable[22]);
    track->setFrameWidth(1);
    track->setRoundRectRadius(4);
    track->setStyle(VSTGUI::kRoundRectStyle);
    frame->addView(track);
    // The content is 20 * 17 + 46 = 386 high and the view only 104, so there is something to
    // scroll.
    auto* scroll = new CKQWIScrollView(CRect(30, 348, 620, 452), CRect(0, 0, 590, 20 * 17 + 46),
                                       VSTGUI::CScrollView::kVerticalScrollbar, 14);
    scroll->setBackgroundColor(uiColorTable[10]);
    scroll->getVerticalScrollbar()->setScrollerColor(uiColorTable[16]);
    scroll->getVerticalScrollbar()->setFrameColor(uiColorTable[17]);
    scroll->getVerticalScrollbar()->setBackgroundColor(uiColorTable[10]);
    // Each line is 17 high: the first covers 6 to 23 and the last 329 to 346, which is inside the
    // content height of 386.
    for (int line = 0; line < 20; ++line)
        scroll->addView(createTextLabel(CRect(6, 6 + 17 * line, 570, 23 + 17 * line),
                                        ("Line " + std::to_string(line + 1) + " of the licence agreement").c_str(),
                                        uiColorTable[6], uiColorTable[10], VSTGUI::kLeftText, resources.fonts[4],
                                        uiColorTable[10]));
    frame->addView(scroll);
    // An offset of 34, two lines, lies within the 386 - 104 = 282 that the content can move, so
    // the reference image shows a scrolled list.
    scroll->setScrollOffset(CPoint(0, 34));
}

} // namespace

TEST(KQWIRenderingTest, EveryControlMatchesItsReferenceImage)
{
    // The frame is declared last and therefore destroyed first, while the resources and the
    // listener its controls were given still exist.
    KQWIResources resources;
    RecordingListener listener;
    UITestFrame frame(CRect(0, 0, 640, 470));
    buildPage(frame.get(), resources, &listener);

    expectMatchesReference(frame.get(), KQ_UI_TEST_DATA, "controls");
}

TEST(KQWIRenderingTest, HoverChangesTheButtonLooks)
{
    KQWIResources resources;
    RecordingListener listener;
    UITestFrame frame(CRect(0, 0, 300, 100));
    frame->setBackgroundColor(uiColorTable[4]);
    new CKQWIKickButton(CRect(10, 10, 210, 45), &listener, 1, "Log In", frame.get(), VSTGUI::kCenterText,
                        resources.fonts[14], true);
    // One image serves both draws. The second draw paints only over what the first one left.
    COffscreenContext image(CPoint(300, 100));
    frame->drawRect(&image, frame->getViewSize());
    // The point (15, 15) lies in the corner of the button, which starts at (10, 10), well away
    // from the centred title.
    EXPECT_EQ(CColor(12, 191, 242, 255), image.getPixel(15, 15));
    frame.move(100, 20);
    // Only the invalid area is drawn again. If hovering did not invalidate the button, the pixel
    // would keep its old colour and the next check would fail.
    frame->drawRect(&image, frame->takeInvalidRect());
    EXPECT_EQ(CColor(86, 207, 255, 255), image.getPixel(15, 15)) << "the hover colours are drawn";
}

TEST(KQWIRenderingTest, SecureFieldDrawsBulletsWhileItsPlaceholderStaysReadable)
{
    KQWIResources resources;
    RecordingListener listener;
    // Each call builds its own frame and field. The image is returned by pointer and outlives
    // them, so images from several calls can be compared.
    auto render = [&](bool secure, const char* text) {
        UITestFrame frame(CRect(0, 0, 300, 40));
        auto* field = new CKQWatermarkTextEdit(CRect(0, 0, 300, 40), &listener, 1, frame.get(), "Password", secure,
                                               text, nullptr, 0);
        // Active and inactive colours are the same, so no difference between two images can come
        // from the field's state.
        field->setColorSheme(uiColorTable[4], uiColorTable[4], uiColorTable[6], uiColorTable[6]);
        field->setFont(resources.fonts[20]);
        field->setHoriAlign(VSTGUI::kLeftText);
        field->setText(text);
        auto image = std::make_unique<COffscreenContext>(CPoint(300, 40));
        frame->drawRect(image.get(), frame->getViewSize());
        return image;
    };
    auto secret = render(true, "hunter2");
    // Seven bullets for the seven characters of the password; with another count the images would
    // differ.
    auto bullets = render(false, "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    auto clear = render(false, "hunter2");
    EXPECT_EQ(0.0, differingShare(*secret, *bullets));
    // This guards the check above, which would also hold if no text were drawn at all.
    EXPECT_GT(differingShare(*secret, *clear), 0.0);
    auto emptySecure = render(true, "");
    auto emptyPlain = render(false, "");
    // Both fields are empty, so only the placeholder could differ. It must not turn into bullets
    // because the field is secure.
    EXPECT_EQ(0.0, differingShare(*emptySecure, *emptyPlain)) << "the placeholder is not hidden";
}
