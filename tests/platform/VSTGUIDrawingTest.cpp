/*
 * Draws fonts, bitmaps, labels and nested containers into offscreen images and checks the result
 * pixel by pixel. Most tests compare single pixels or count those that differ from the background,
 * which avoids depending on the exact shape of a glyph. The scroll view test counts draw calls
 * instead, and also checks which area the frame is asked to repaint. Views and fonts are reference
 * counted, so each test gives back what it created.
 */
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/CScrollView.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/CViewContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::COffscreenContext;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// Counts the pixels in an area that differ at all from the background, so the soft edges of
// letters count too. The right and bottom edges are left out: an area from 0 to 120 covers columns
// 0 to 119. The area must lie within the image.
int inkPixels(COffscreenContext& image, const CRect& area, const CColor& background)
{
    int count = 0;
    for (int y = int(area.top); y < int(area.bottom); ++y)
        for (int x = int(area.left); x < int(area.right); ++x)
            if (image.getPixel(x, y) != background)
                ++count;
    return count;
}

// Counts how often it is drawn.
class CountingView : public VSTGUI::CView
{
public:
    // Keeps a reference to the counter, which must therefore outlive the view and stay at the same
    // address.
    CountingView(const CRect& size, int& draws) : CView(size), draws(draws) {}
    void draw(VSTGUI::CDrawContext* context) override
    {
        ++draws;
        CView::draw(context);
    }

private:
    int& draws;
};

} // namespace

TEST(VSTGUIFontTest, FamiliesResolveToTheBundledFaces)
{
    struct Case
    {
        const char* family;
        int32_t style;
        const char* face;
        const char* file;
    };
    // The style chooses the file within a family: bold Nunito comes from the 700 file. A family
    // may also stand for another: bold Eurostile resolves to Michroma, in its 400 file.
    const Case cases[] = {
        {"Nunito", VSTGUI::kNormalFace, "Nunito", "nunito-latin-400-normal.ttf"},
        {"Nunito", VSTGUI::kBoldFace, "Nunito", "nunito-latin-700-normal.ttf"},
        {"Ubuntu", VSTGUI::kNormalFace, "Ubuntu", "ubuntu-latin-400-normal.ttf"},
        {"Ubuntu Mono", VSTGUI::kNormalFace, "Ubuntu Mono", "ubuntu-mono-latin-400-normal.ttf"},
        {"League Gothic", VSTGUI::kNormalFace, "League Gothic", "league-gothic-latin-400-normal.ttf"},
        {"Eurostile", VSTGUI::kBoldFace, "Michroma", "michroma-latin-400-normal.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const VSTGUI::CFontDesc font(c.family, 14, c.style);
        std::string family, file;
        ASSERT_TRUE(font.getResolvedFace(family, file));
        EXPECT_EQ(c.face, family);
        // The face must come from the bundle's own font folder, not from a font installed on the
        // machine.
        EXPECT_NE(std::string::npos, file.find("/Contents/Resources/Fonts/")) << file;
        EXPECT_NE(std::string::npos, file.find(c.file)) << file;
    }
}

TEST(VSTGUIDrawingTest, BitmapSizeFollowsTheScaleFactorAndOffsetPicksTheHalf)
{
    // A missing image still gives a bitmap object, with no height and no platform bitmap, so
    // callers can ask for its size without a null check.
    auto* missing = new CBitmap(VSTGUI::CResourceDescription("NoSuchImage.png"));
    EXPECT_EQ(0, missing->getHeight());
    EXPECT_EQ(nullptr, missing->getPlatformBitmap());
    missing->forget();

    auto* radio = new CBitmap(VSTGUI::CResourceDescription("ButtonRadiobutton.png"));
    ASSERT_NE(nullptr, radio->getPlatformBitmap());
    EXPECT_EQ(CPoint(32, 64), radio->getPlatformBitmap()->getSize()) << "rendered at twice the points";
    // Sizes are in points, that is pixels divided by the scale factor: 32 by 64 pixels at 2.0
    // become 16 by 32 points. Each half is then 16 points high.
    radio->getPlatformBitmap()->setScaleFactor(2.0);
    EXPECT_EQ(16, radio->getWidth());
    EXPECT_EQ(32, radio->getHeight());

    // The unchecked half has no dot in its centre, the checked half has one.
    COffscreenContext image(CPoint(40, 20));
    image.clear(VSTGUI::kBlackCColor);
    radio->draw(&image, CRect(0, 0, 16, 16));
    // The offset is also in points: (0, 16) skips the upper half and draws the lower one.
    radio->draw(&image, CRect(20, 0, 36, 16), CPoint(0, 16));
    const CColor plain = image.getPixel(8, 8);
    // The centre of the second copy: 20 for its left edge plus 8. Column 18, tested below, lies in
    // the gap between the copies, which cover 0 to 15 and 20 to 35.
    const CColor dot = image.getPixel(28, 8);
    EXPECT_NE(plain, dot);
    EXPECT_GT(dot.blue, 200) << "the dot is light blue";
    EXPECT_EQ(VSTGUI::kBlackCColor, image.getPixel(18, 8)) << "nothing drawn outside the rectangles";
    radio->forget();
}

TEST(VSTGUIDrawingTest, ContainersDrawChildrenInTheirOwnCoordinatesClipped)
{
    auto* frame = new VSTGUI::CFrame(CRect(0, 0, 200, 100), nullptr);
    frame->open(nullptr);
    frame->setBackgroundColor(CColor(25, 27, 31, 255));
    auto* panel = new VSTGUI::CViewContainer(CRect(50, 20, 150, 80));
    panel->setBackgroundColor(CColor(54, 58, 65, 255));
    frame->addView(panel);
    // Reaches outside the panel: only the inside part is drawn.
    auto* label = new VSTGUI::CTextLabel(CRect(80, 10, 140, 30), "");
    label->setBackColor(CColor(255, 0, 0, 255));
    label->setFrameColor(VSTGUI::kTransparentCColor);
    panel->addView(label);
    auto* text = new VSTGUI::CTextLabel(CRect(0, 35, 100, 60), "Kitloom");
    text->setFont(new VSTGUI::CFontDesc("Nunito", 14));
    // The label holds its own reference to the font, so the one from new is given back here.
    text->getFont()->forget();
    text->setBackColor(VSTGUI::kTransparentCColor);
    text->setFrameColor(VSTGUI::kTransparentCColor);
    text->setFontColor(VSTGUI::kWhiteCColor);
    panel->addView(text);

    COffscreenContext image(CPoint(200, 100));
    frame->drawRect(&image, frame->getViewSize());
    EXPECT_EQ(CColor(25, 27, 31, 255), image.getPixel(10, 10));
    EXPECT_EQ(CColor(54, 58, 65, 255), image.getPixel(60, 25));
    EXPECT_EQ(CColor(255, 0, 0, 255), image.getPixel(140, 40)) << "child at (80, 10) of the panel";
    EXPECT_EQ(CColor(25, 27, 31, 255), image.getPixel(155, 40)) << "clipped to the panel";
    // The text label's area in frame coordinates: its top of 35 plus the panel's 20 gives 55,
    // which is below the red label and so counts letters only.
    EXPECT_GT(inkPixels(image, CRect(50, 55, 150, 80), CColor(54, 58, 65, 255)), 40) << "the text";

    // The same image is drawn over again without clearing, so the panel's background has to cover
    // the old letters for the count to reach 0.
    text->setVisible(false);
    frame->drawRect(&image, frame->getViewSize());
    EXPECT_EQ(0, inkPixels(image, CRect(50, 55, 150, 80), CColor(54, 58, 65, 255)));
    frame->forget();
}

TEST(VSTGUIDrawingTest, RoundRectStyleLeavesTheCornersOut)
{
    auto* label = new VSTGUI::CTextLabel(CRect(0, 0, 60, 30), "");
    label->setStyle(VSTGUI::kRoundRectStyle);
    label->setRoundRectRadius(6);
    label->setBackColor(VSTGUI::kWhiteCColor);
    label->setFrameColor(VSTGUI::kTransparentCColor);
    COffscreenContext image(CPoint(60, 30));
    image.clear(VSTGUI::kBlackCColor);
    label->draw(&image);
    // With a radius of 6 the corner pixel lies outside the curve and keeps the black it was
    // cleared to.
    EXPECT_EQ(VSTGUI::kBlackCColor, image.getPixel(0, 0));
    EXPECT_EQ(VSTGUI::kWhiteCColor, image.getPixel(30, 15));
    // Without the round style the whole rectangle is filled, so the same corner turns white on the
    // second drawing.
    label->setStyle(0);
    label->draw(&image);
    EXPECT_EQ(VSTGUI::kWhiteCColor, image.getPixel(0, 0));
    label->forget();
}

TEST(VSTGUIDrawingTest, OnlyChildrenInTheVisibleAndDirtyAreaAreDrawnOrInvalidated)
{
    auto* frame = new VSTGUI::CFrame(CRect(0, 0, 300, 400), nullptr);
    frame->open(nullptr);
    auto* panel = new VSTGUI::CViewContainer(CRect(20, 30, 220, 330));
    frame->addView(panel);
    // 100 rows of 20 points in a view showing 5 of them, the content reaching far below the
    // scroll view, the panel and the frame.
    auto* scroll = new VSTGUI::CScrollView(CRect(10, 10, 124, 110), CRect(0, 0, 100, 2000),
                                           VSTGUI::CScrollView::kVerticalScrollbar, 14);
    panel->addView(scroll);
    // Sized in full before the rows are made, because each row keeps a reference to its element
    // and a growing vector would move them.
    std::vector<int> draws(100, 0);
    std::vector<CountingView*> rows;
    for (int i = 0; i < 100; ++i) {
        rows.push_back(new CountingView(CRect(0, 20 * i, 100, 20 * i + 20), draws[i]));
        scroll->addView(rows.back());
    }
    // Lists the rows drawn since the last call and resets the counters, so each check sees one
    // drawing only.
    auto drawn = [&] {
        std::vector<int> indices;
        for (int i = 0; i < 100; ++i)
            if (draws[i] != 0)
                indices.push_back(i);
        std::fill(draws.begin(), draws.end(), 0);
        return indices;
    };
    COffscreenContext image(CPoint(300, 400));

    frame->drawRect(&image, frame->getViewSize());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), drawn());
    // The view now shows 1010 to 1110 of the content. Row 50 spans 1000 to 1020 and row 55 spans
    // 1100 to 1120, so six rows are touched instead of five.
    scroll->setScrollOffset(CPoint(0, 1010));
    frame->drawRect(&image, frame->getViewSize());
    EXPECT_EQ((std::vector<int>{50, 51, 52, 53, 54, 55}), drawn()) << "two rows cut in half";
    // A dirty area over the top of the scroll view (frame coordinates) reaches the first rows only.
    frame->drawRect(&image, CRect(0, 40, 300, 55));
    EXPECT_EQ((std::vector<int>{50, 51}), drawn());

    // Rows outside the visible area, even those lying inside the frame, ask for no repaint.
    frame->takeInvalidRect();
    rows[10]->invalid();
    // Row 57 lies at 1140 - 1010 + 40 = 170 in the frame, inside both frame and panel but below
    // the scroll view's bottom at 140.
    rows[57]->invalid();
    EXPECT_TRUE(frame->takeInvalidRect().isEmpty());
    rows[53]->invalid();
    // Top edge: 1060 - 1010 = 50 in the scroll view, plus 40 gives 90 in the frame. Left edge: 20
    // for the panel plus 10 for the scroll view gives 30.
    EXPECT_EQ(CRect(30, 90, 130, 110), frame->takeInvalidRect()) << "row 53 at 1060 - 1010 in the content";
    // Row 55 would reach from 130 to 150 in the frame; only the part above 140 is asked for.
    rows[55]->invalid();
    EXPECT_EQ(CRect(30, 130, 130, 140), frame->takeInvalidRect()) << "cut at the scroll view's bottom";
    // A view hidden inside a hidden container asks for nothing either.
    panel->setVisible(false);
    // Hiding the panel may itself ask for a repaint, so that is taken away before the row is
    // tested.
    frame->takeInvalidRect();
    rows[53]->invalid();
    EXPECT_TRUE(frame->takeInvalidRect().isEmpty());
    frame->forget();
}

TEST(VSTGUIDrawingTest, LineFeedsThatEndATextDrawNothing)
{
    auto* font = new VSTGUI::CFontDesc("Nunito", 14);
    auto draw = [font](const char* text, COffscreenContext& image) {
        image.clear(VSTGUI::kBlackCColor);
        image.setFont(font);
        image.setFontColor(VSTGUI::kWhiteCColor);
        image.drawString(text, CRect(0, 0, 120, 30), VSTGUI::kLeftText, true);
    };
    COffscreenContext plain(CPoint(120, 30));
    COffscreenContext ended(CPoint(120, 30));
    draw("01:23", plain);
    draw("01:23\n", ended);
    // Two blank images would be equal as well, so this makes sure that text was drawn before
    // comparing.
    ASSERT_GT(inkPixels(plain, CRect(0, 0, 120, 30), VSTGUI::kBlackCColor), 20);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(plain.getPixel(x, y), ended.getPixel(x, y)) << x << ", " << y;
    font->forget();
}

TEST(VSTGUIDrawingTest, LettersLookTheSameWhateverFollowsThem)
{
    // Glyphs whose boxes overlap ("lt", "Ta", "Tr") make cairo draw the run through a mask
    // sized to the glyph boxes; the letters before them must not lose a pixel row to it. The
    // two ways of compositing may round a pixel's coverage apart by a step or two.
    struct Case
    {
        // The first word must be the exact beginning of the text, since both are drawn from the
        // same left edge and compared column by column.
        const char* text;
        const char* firstWord;
    };
    const Case cases[] = {{"Orvanta Basalt Compressor*", "Orvanta"},
                          {"Brightwave Audio Nova Tape*", "Brightwave"},
                          {"Opal Transient", "Opal"}};
    auto* font = new VSTGUI::CFontDesc("Nunito", 11);
    auto draw = [font](const char* text, COffscreenContext& image) {
        // Clearing and setting the font on each image gives both the same starting state; the
        // string width measured later relies on that font as well.
        image.clear(VSTGUI::kBlackCColor);
        image.setFont(font);
        image.setFontColor(VSTGUI::kWhiteCColor);
        image.drawString(text, CRect(0, 0, 240, 18), VSTGUI::kLeftText, true);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        COffscreenContext alone(CPoint(240, 18));
        COffscreenContext followed(CPoint(240, 18));
        draw(c.firstWord, alone);
        draw(c.text, followed);
        // Stops a column short of the measured width, so that only the first word is compared and
        // not what follows it.
        const int width = static_cast<int>(alone.getStringWidth(c.firstWord)) - 1;
        // Guards against a comparison of two empty images.
        ASSERT_GT(inkPixels(alone, CRect(0, 0, width, 18), VSTGUI::kBlackCColor), 20);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_NEAR(alone.getPixel(x, y).red, followed.getPixel(x, y).red, 8) << x << ", " << y;
    }
    font->forget();
}
