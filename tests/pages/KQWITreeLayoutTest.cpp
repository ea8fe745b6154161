#include "pages/KQWITreeLayout.h"

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/COffscreenContext.h"

#include <gtest/gtest.h>

using VSTGUI::CBitmap;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

int inkPixels(VSTGUI::COffscreenContext& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixel(x, y).alpha > 128)
                ++count;
    return count;
}

} // namespace

TEST(KQWITreeLayoutTest, SixBitmapsHoldTwoFramesOfTheRowsParts)
{
    KQWITreeLayout layout;
    layout.loadBitmaps();
    struct Case
    {
        const char* what;
        CBitmap* bitmap;
        const char* name;
        double width;
    };
    const Case cases[] = {
        {"checkbox", layout.checkboxBitmap, "ButtonCheckbox.png", 16},
        {"partial", layout.partialBitmap, "ButtonCheckboxPartial.png", 16},
        {"inactive", layout.inactiveBitmap, "ButtonCheckboxInactive.png", 16},
        {"expander", layout.expanderBitmap, "TreeviewExpander.png", 20 / 1.85},
        {"link", layout.linkBitmap, "ButtonLink.png", 16},
        {"badge", layout.updateBadgeBitmap, "badge_update-2x.png", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, c.bitmap);
        EXPECT_EQ(c.name, c.bitmap->getResourceName().getString());
        // A part is as wide as its bitmap and half as high: square parts need two square frames.
        EXPECT_NEAR(c.width, c.bitmap->getWidth(), 1e-6);
        EXPECT_NEAR(2 * c.width, c.bitmap->getHeight(), 1e-6);
        const double half = c.bitmap->getHeight() / 2;
        for (double offset : {0.0, half}) {
            VSTGUI::COffscreenContext image(CPoint(20, 20));
            c.bitmap->draw(&image, CRect(0, 0, c.width, half), CPoint(0, offset));
            EXPECT_GT(inkPixels(image), c.width) << "frame at " << offset;
        }
    }

    // Loading again replaces the bitmaps; the layout holds one reference to each.
    CBitmap* old = layout.checkboxBitmap;
    old->remember();
    layout.loadBitmaps();
    EXPECT_NE(old, layout.checkboxBitmap);
    EXPECT_EQ(1, old->getNbReference());
    old->forget();
}
