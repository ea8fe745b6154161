#include "tests/pages/SelectionPageFixture.h"

#include "tests/support/PageTestSupport.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/CTextLabel.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using VSTGUI::CColor;
using VSTGUI::CRect;

namespace {

class KQWIPageSelectionSetupTest : public SelectionPageTest
{
protected:
    void addCatalogue(int locations)
    {
        addLocations(locations);
        addVendor(1, "Orvanta");
        addFormats();
        addProduct(1, "Reverb", 1, 0, {formatVst3}, {vst3Mac64u2});
    }

    static std::string title(const CKQWIKickButton* button) { return button->titleLabel->getText().getString(); }
};

} // namespace

// Where the columns and panels lie is the reference images' (KQWIPageSelectionRenderingTest).
// Built, the page holds no control and starts nothing until its catalogue comes; the tree then
// starts at its "Select All" row, which ticks every product.
TEST_F(KQWIPageSelectionSetupTest, ConstructionWaitsForTheCatalogueAndTheTreeStartsAtSelectAll)
{
    EXPECT_EQ(0u, page->getNbViews());
    page->doIdleThings();
    EXPECT_EQ(0, page->workers.running());
    EXPECT_TRUE(results.all().empty());

    addCatalogue(1);
    addProduct(2, "Delay", 1, 0, {formatVst3}, {vst3Mac64u2});
    show();
    KQWITreeEntry& root = access.treeRoot();
    ASSERT_NE(nullptr, root.row);
    EXPECT_EQ("Select All", root.row->label->getText().getString());
    tick(&root);
    EXPECT_EQ(2u, access.treeSelection().tickedRows.size());
    EXPECT_EQ("2/2", access.countLabel()->getText().getString().substr(0, 3));
    EXPECT_FALSE(access.downloadInstallButton()->locked);
}

TEST_F(KQWIPageSelectionSetupTest, WithoutCatalogueReportsSevenAndBuildsNothing)
{
    page->setupPage();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 7}}), results.all());
    EXPECT_EQ(0u, page->getNbViews());
    page->setVisible(true, nullptr);
    EXPECT_TRUE(page->isVisible());
}

TEST_F(KQWIPageSelectionSetupTest, OnlineColumnsFollowTheTable)
{
    addCatalogue(1);
    show();
    struct Radio
    {
        CKQWIRadioKickButton* radio;
        const char* title;
        int32_t tag;
        CRect area;
        bool visible;
    };
    const Radio radios[] = {
        {access.installTypeRadio(), "Download/Install", 0, CRect(24, 182, 196, 202), true},
        {access.exportTypeRadio(), "Download/Export", 0, CRect(24, 202, 196, 222), true},
        {access.importTypeRadio(), "Import/Install", 0, CRect(24, 222, 196, 242), true},
        {access.win64Radio(), "Win (64-bit)", 1, CRect(24, 302, 196, 322), false},
        {access.win32Radio(), "Win (32-bit)", 1, CRect(24, 322, 196, 342), false},
        {access.macRadio(), "Mac", 1, CRect(24, 342, 196, 362), false},
        {access.venueRadio(), "Venue | AAX", 1, CRect(24, 362, 196, 382), false},
        {access.allProductsRadio(), "All Products", 2, CRect(8, 38, 208, 58), true},
        {access.bundlesRadio(), "Subscription Bundles", 2, CRect(8, 58, 208, 78), true},
        {access.myUpdatesRadio(), "My Updates", 2, CRect(8, 78, 208, 98), true},
    };
    for (const Radio& r : radios) {
        SCOPED_TRACE(r.title);
        ASSERT_NE(nullptr, r.radio);
        EXPECT_EQ(r.title, title(r.radio));
        EXPECT_EQ(r.tag, r.radio->getTag());
        EXPECT_EQ(r.area, r.radio->getMouseableArea());
        EXPECT_EQ(r.visible, r.radio->isVisible());
    }
    EXPECT_EQ("Click to download the selected products and install them to your computer.",
              access.installTypeRadio()->info);
    EXPECT_TRUE(access.win64Radio()->info.empty());
    EXPECT_EQ(nullptr, access.win64Radio()->onHoverEnter);
    EXPECT_EQ(nullptr, access.betaRadio());
    EXPECT_EQ(nullptr, access.alphaRadio());
    EXPECT_TRUE(access.installTypeRadio()->getValue() > 0.5f) << "installation type 0";
    EXPECT_TRUE(access.macRadio()->getValue() > 0.5f) << "platform 0";

    EXPECT_EQ(CRect(16, 262, 188, 292), access.platformLabel()->getViewSize());
    EXPECT_FALSE(access.platformLabel()->isVisible());
    EXPECT_EQ(CRect(16, 472, 188, 492), access.filterLabel()->getViewSize());

    // AAX DSP and Venue AAX are hidden and take no row: the visible boxes stay 20 apart.
    struct Box
    {
        const char* key;
        const char* title;
        double top;
        bool visible;
    };
    const Box boxes[] = {
        {"aaxdsp", "AAX DSP", 502, false}, {"aaxnative", "AAX", 502, true},       {"au", "AU", 522, true},
        {"netdsp", "NetDSP", 542, true},   {"venueaax", "Venue AAX", 562, false}, {"vst2", "VST2", 562, true},
        {"vst3", "VST3", 582, true}};
    for (size_t i = 0; i < std::size(boxes); ++i) {
        SCOPED_TRACE(boxes[i].key);
        const Format& f = data->formats[i];
        EXPECT_STREQ(boxes[i].key, f.key);
        ASSERT_NE(nullptr, f.checkbox);
        EXPECT_EQ(10000 + static_cast<int32_t>(i), f.checkbox->getTag());
        EXPECT_EQ(boxes[i].title, f.checkbox->titleLabel->getText().getString());
        EXPECT_EQ(CRect(24, boxes[i].top, 196, boxes[i].top + 20), f.checkbox->getViewSize());
        EXPECT_EQ(boxes[i].visible, f.checkbox->isVisible());
        EXPECT_EQ(f.text, f.checkbox->info);
    }

    EXPECT_EQ("Logout", title(access.logoutButton()));
    EXPECT_STREQ("Logout", access.logoutButton()->url);
    EXPECT_EQ(8, access.logoutButton()->getTag());
    EXPECT_EQ(15, access.checkUpdatesButton()->getTag());
    EXPECT_TRUE(access.checkUpdatesButton()->isVisible());
    EXPECT_TRUE(access.downloadInstallButton()->isVisible());
    EXPECT_TRUE(access.downloadInstallButton()->locked);
    EXPECT_EQ(uiColorTable[12], access.downloadInstallButton()->titleLabel->getBackColor());
    EXPECT_FALSE(access.downloadExportButton()->isVisible());
    EXPECT_FALSE(access.installButton()->isVisible());
    EXPECT_FALSE(access.importPanel()->isVisible());
    EXPECT_TRUE(access.sidePanel()->isVisible());
    EXPECT_FALSE(access.linkHintPanel()->isVisible());
    EXPECT_EQ("search for products...", access.searchField()->getWatermark());
    EXPECT_TRUE(access.searchField()->resizeOnFocus);
}

TEST_F(KQWIPageSelectionSetupTest, OfflineOffersOnlyImportAndHidesTheAccountLinks)
{
    addCatalogue(1);
    data->offline = true;
    show();
    EXPECT_EQ(nullptr, access.installTypeRadio());
    EXPECT_EQ(nullptr, access.exportTypeRadio());
    EXPECT_EQ(CRect(24, 182, 196, 202), access.importTypeRadio()->getMouseableArea());
    EXPECT_EQ(CRect(16, 222, 188, 252), access.platformLabel()->getViewSize()) << "40 higher than online";
    EXPECT_EQ(2, data->installationType);
    EXPECT_EQ(2, UserData::instance().installationType);
    EXPECT_TRUE(access.importTypeRadio()->getValue() > 0.5f);
    EXPECT_EQ("Login", title(access.logoutButton()));
    EXPECT_FALSE(access.checkUpdatesButton()->isVisible());
    EXPECT_FALSE(access.userLabel()->isVisible());
    EXPECT_FALSE(access.badgeLabel()->isVisible());
    EXPECT_TRUE(access.importPanel()->isVisible());
    EXPECT_FALSE(access.sidePanel()->isVisible());
    EXPECT_FALSE(access.productPanel()->isVisible());
    EXPECT_FALSE(access.filterLabel()->isVisible());
    EXPECT_TRUE(access.installButton()->isVisible());
    EXPECT_TRUE(access.importButton()->isVisible());
    EXPECT_FALSE(access.downloadInstallButton()->isVisible());
    EXPECT_FALSE(access.imageLoaderRunning().load()) << "no image loader offline";
}

TEST_F(KQWIPageSelectionSetupTest, UserLabelShowsTheNameBeforeTheAtSign)
{
    addCatalogue(1);
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {{"demo@kitloom.test", "demo"}, {"no-at-sign", "no-at-sign"}, {"@kitloom.test", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserData::instance().username = c.name;
        show();
        EXPECT_EQ(c.shown, access.userLabel()->getText().getString());
    }
}

TEST_F(KQWIPageSelectionSetupTest, FormatBoxesStartFromTheSavedFilterOrTheNativeFormats)
{
    addCatalogue(1);
    show();
    for (const Format& f : data->formats) {
        SCOPED_TRACE(f.key);
        const bool expected = !std::strcmp(f.key, "au") || !std::strcmp(f.key, "aaxnative")
                              || !std::strcmp(f.key, "vst2") || !std::strcmp(f.key, "vst3");
        EXPECT_EQ(expected, f.selected);
        EXPECT_EQ(expected, f.checkbox->getValue() > 0.5f);
        EXPECT_EQ(uiColorTable[expected ? 13 : 6], f.checkbox->titleLabel->getFontColor());
    }
    EXPECT_TRUE(access.aaxNativeTicked());

    tickFormats({"vst3", "netdsp"});
    show();
    for (const Format& f : data->formats) {
        SCOPED_TRACE(f.key);
        const bool expected = !std::strcmp(f.key, "vst3") || !std::strcmp(f.key, "netdsp");
        EXPECT_EQ(expected, f.selected);
        EXPECT_EQ(expected, f.checkbox->getValue() > 0.5f);
    }
    EXPECT_FALSE(access.aaxNativeTicked());
}

TEST_F(KQWIPageSelectionSetupTest, LocationsDecideTheBetaAndAlphaViewsAndTheBadge)
{
    const struct
    {
        int locations;
        bool beta;
        bool alpha;
        const char* badge;
    } cases[] = {{1, false, false, ""}, {2, true, false, "Beta program"}, {3, true, true, "Developer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locations);
        data->downloadLocations.clear();
        data->products.clear();
        data->vendors.clear();
        data->formats.clear();
        addCatalogue(c.locations);
        show();
        EXPECT_EQ(c.beta, access.betaRadio() != nullptr);
        EXPECT_EQ(c.alpha, access.alphaRadio() != nullptr);
        if (c.alpha) {
            EXPECT_EQ(CRect(8, 118, 208, 138), access.alphaRadio()->getMouseableArea());
        }
        EXPECT_EQ(c.badge, access.badgeLabel()->getText().getString());
        EXPECT_TRUE(access.badgeLabel()->isVisible());
    }
}

TEST_F(KQWIPageSelectionSetupTest, EverySetupStartsInAllProductsWithOneSetOfControls)
{
    addCatalogue(1);
    show();
    const uint32_t views = page->getNbViews();
    page->setShowMode(KQWIPageSelection::showBundles);
    show();
    EXPECT_EQ(KQWIPageSelection::showAllProducts, access.showMode());
    EXPECT_TRUE(access.allProductsRadio()->getValue() > 0.5f);
    EXPECT_EQ(views, page->getNbViews());
    EXPECT_EQ(access.hoverLabels().size(), viewsOf<CKQHoverTextLabel>(page).size());
    for (const Format& f : data->formats)
        EXPECT_TRUE(f.checkbox->isDescendantOf(page));
}

// The page's own images fit the places the table gives them, and both frames of a button show
// on what lies beneath: the search field in either colour scheme, the side panel.
TEST_F(KQWIPageSelectionSetupTest, ImagesFitTheirPlacesAndShowOnTheirBackground)
{
    struct Case
    {
        const char* name;
        double scaleFactor;
        int frames;
        VSTGUI::CPoint largest;
        std::vector<VSTGUI::CColor> backgrounds;
    };
    const Case cases[] = {
        {"ButtonMagnifier.png", 2.0, 2, {25, 25}, {uiColorTable[3], uiColorTable[4]}},
        {"ButtonClearSearch.png", 2.0, 2, {19, 25}, {uiColorTable[3], uiColorTable[4]}},
        {"IconSuccess.png", 8.0, 1, {128, 60}, {uiColorTable[2]}},
        {"IconFailure.png", 8.0, 1, {128, 60}, {uiColorTable[2]}},
        {"ProductLinkLarge.png", 4.0, 1, {210, 104}, {CColor(25, 27, 31)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VSTGUI::CBitmap* bitmap = loadBitmap(c.name, c.scaleFactor);
        ASSERT_NE(nullptr, bitmap);
        const double height = bitmap->getHeight() / c.frames;
        EXPECT_GE(c.largest.x, bitmap->getWidth());
        EXPECT_GE(c.largest.y, height);
        for (int frame = 0; frame < c.frames; ++frame) {
            for (const CColor& background : c.backgrounds) {
                VSTGUI::COffscreenContext image(VSTGUI::CPoint(bitmap->getWidth(), height));
                image.clear(background);
                bitmap->draw(&image, CRect(0, 0, bitmap->getWidth(), height), VSTGUI::CPoint(0, frame * height));
                int shown = 0;
                for (int y = 0; y < image.getHeight(); ++y) {
                    for (int x = 0; x < image.getWidth(); ++x) {
                        const CColor pixel = image.getPixel(x, y);
                        shown += std::abs(pixel.red - background.red) + std::abs(pixel.green - background.green)
                                     + std::abs(pixel.blue - background.blue)
                                 > 60;
                    }
                }
                EXPECT_GE(shown, image.getWidth()) << "frame " << frame << " on " << int(background.red);
            }
        }
        bitmap->forget();
    }
}
