#include "tests/pages/SelectionPageFixture.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"

#include <algorithm>

namespace {

using Rows = std::vector<std::string>;

// Four vendors (one with beta products only, one with none), release products with equal and
// case-different names, a product also offered in beta, an alpha product and two bundles that
// share a product.
class KQWIPageSelectionViewsTest : public SelectionPageTest
{
protected:
    void SetUp() override
    {
        addLocations(3);
        addVendor(1, "Orvanta");
        addVendor(2, "Brightwave");
        addVendor(3, "Betaworks");
        addVendor(4, "Empty Co");
        addFormats();
        addProduct(1, "Reverb", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(2, "Delay", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(10, "Echo", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(11, "Echo", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(3, "ABB", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(4, "aaa", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(5, "Phaser", 2, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(1, "Reverb", 1, 1, {formatVst3}, {vst3Mac64u2});
        addProduct(6, "Granular", 3, 1, {formatVst3}, {vst3Mac64u2});
        addProduct(7, "Flanger", 1, 2, {formatVst3}, {vst3Mac64u2});
        addBundle(1, "Essentials", {1, 2});
        addBundle(2, "Mix", {2, 5});
    }

    std::vector<int32_t> productIds(const std::string& groupName) const
    {
        std::vector<int32_t> ids;
        if (const KQWITreeEntry* entry = group(groupName))
            for (const KQWITreeEntry* child : entry->children)
                ids.push_back(child->product->id);
        return ids;
    }

    void openGroup(const std::string& name)
    {
        KQWITreeEntry* entry = group(name);
        ASSERT_NE(nullptr, entry);
        if (!entry->open)
            click(entry->expander);
        ASSERT_TRUE(entry->open);
    }
};

} // namespace

TEST_F(KQWIPageSelectionViewsTest, AllProductsGroupsTheReleaseProductsByVendorInNameOrder)
{
    show();
    EXPECT_EQ((Rows{"Brightwave", "Orvanta"}), groupNames()) << "no group without release products";
    EXPECT_EQ((Rows{"aaa", "ABB", "Delay", "Echo", "Echo", "Reverb"}), rowsOf("Orvanta"));
    EXPECT_EQ((std::vector<int32_t>{4, 3, 2, 10, 11, 1}), productIds("Orvanta")) << "equal names keep their order";
    EXPECT_EQ("Brightwave (0/1)", group("Brightwave")->row->label->getText().getString());
    EXPECT_TRUE(group("Orvanta")->open);
}

TEST_F(KQWIPageSelectionViewsTest, BetaAndAlphaViewsListTheirLocationsProducts)
{
    show();
    click(access.betaRadio());
    EXPECT_EQ(KQWIPageSelection::showBeta, access.showMode());
    EXPECT_EQ((Rows{"Betaworks", "Orvanta"}), groupNames());
    EXPECT_EQ((Rows{"Granular (Beta)"}), rowsOf("Betaworks"));
    EXPECT_EQ((Rows{"Reverb (Beta)"}), rowsOf("Orvanta"));
    EXPECT_EQ("Orvanta Reverb (Beta)",
              KQWIPageSelection::getProductDisplayName(data.get(), row("Orvanta", "Reverb (Beta)")->product));

    click(access.alphaRadio());
    EXPECT_EQ((Rows{"Orvanta"}), groupNames());
    EXPECT_EQ((Rows{"Flanger (Alpha)"}), rowsOf("Orvanta"));
    EXPECT_FALSE(access.allProductsRadio()->getValue() > 0.5f);
    EXPECT_TRUE(access.alphaRadio()->getValue() > 0.5f);
}

TEST_F(KQWIPageSelectionViewsTest, BundlesAreBuiltClosedWithEveryProductOfTheirList)
{
    show();
    click(access.bundlesRadio());
    EXPECT_EQ((Rows{"Essentials", "Mix"}), groupNames());
    EXPECT_EQ((Rows{"Reverb", "Delay"}), rowsOf("Essentials")) << "the bundle's order; release copies only";
    EXPECT_EQ((Rows{"Delay", "Phaser"}), rowsOf("Mix"));
    EXPECT_FALSE(group("Essentials")->open);
    EXPECT_FALSE(group("Essentials")->children[0]->row->isVisible());
}

TEST_F(KQWIPageSelectionViewsTest, MyUpdatesCountsAnAaxDspUpdateForTickedAaxNative)
{
    tickFormats({"aaxnative"});
    Product& updated = addProduct(20, "Compressor", 2, 0, {formatAaxNative}, {aaxdspMac64});
    WebInstallerData::setInstalledInfo(updated, aaxdspMac64, true, "1.0", "/x", "Compressor.aaxdsp.mac64.ovpackage");
    Product& current = addProduct(21, "Gate", 2, 0, {formatAaxNative}, {aaxdspMac64});
    WebInstallerData::setInstalledInfo(current, aaxdspMac64, false, "1.0", "/x", "Gate.aaxdsp.mac64.ovpackage");
    show();
    click(access.myUpdatesRadio());
    EXPECT_EQ((Rows{"Brightwave"}), groupNames());
    EXPECT_EQ((Rows{"Compressor"}), rowsOf("Brightwave"));
}

TEST_F(KQWIPageSelectionViewsTest, TicksFollowTheProductAcrossViewsAndBundles)
{
    show();
    tick(row("Orvanta", "Delay"));
    click(access.bundlesRadio());
    EXPECT_EQ(2, row("Essentials", "Delay")->selected);
    EXPECT_EQ(2, row("Mix", "Delay")->selected);
    EXPECT_EQ(1u, access.includedRows().size()) << "one product, two rows";

    openGroup("Essentials");
    openGroup("Mix");
    tick(row("Essentials", "Delay"));
    tick(row("Mix", "Delay"));
    EXPECT_TRUE(access.treeSelection().tickedRows.empty());
    tick(row("Mix", "Delay"));
    click(access.bundlesRadio());
    EXPECT_EQ(0, row("Essentials", "Delay")->selected);
    EXPECT_EQ(2, row("Mix", "Delay")->selected);

    click(access.allProductsRadio());
    EXPECT_EQ(2, row("Orvanta", "Delay")->selected);
}

TEST_F(KQWIPageSelectionViewsTest, ClosedGroupsStayClosedAcrossRebuildsButBundlesCloseAgain)
{
    show();
    click(group("Orvanta")->expander);
    ASSERT_FALSE(group("Orvanta")->open);
    typeSearch("e");
    EXPECT_FALSE(group("Orvanta")->open);
    click(format("vst2").checkbox);
    EXPECT_FALSE(group("Orvanta")->open) << "a format tick rebuilds the tree";
    EXPECT_TRUE(group("Brightwave")->open);

    click(access.bundlesRadio());
    openGroup("Mix");
    click(format("vst2").checkbox);
    EXPECT_FALSE(group("Mix")->open);
}

TEST_F(KQWIPageSelectionViewsTest, ARowHiddenBySearchLosesItsTickAtTheNextRebuild)
{
    show();
    tick(row("Orvanta", "Reverb"));
    typeSearch("delay");
    EXPECT_FALSE(row("Orvanta", "Reverb")->row->isVisible());
    EXPECT_EQ(2, row("Orvanta", "Reverb")->selected) << "the search alone keeps the tick";
    click(format("vst2").checkbox);
    EXPECT_EQ(0, row("Orvanta", "Reverb")->selected);
    ASSERT_EQ(1u, access.savedSelection().size());
    tick(row("Orvanta", "Delay"));
    ASSERT_EQ(1u, access.savedSelection().size());
    EXPECT_EQ(2, access.savedSelection()[0].productId);
}

TEST_F(KQWIPageSelectionViewsTest, AaxDspMarkerAndCountFollowTheVenuePlatform)
{
    tickFormats({"aaxnative", "vst3"});
    addProduct(30, "Console", 2, 0, {formatAaxNative, formatVst3}, {aaxdspMac64, vst3Mac64u2}).hasAaxDsp = true;
    show();
    EXPECT_EQ((Rows{"Console*", "Phaser"}), rowsOf("Brightwave"));
    EXPECT_TRUE(access.dspCountLabel()->isVisible());
    EXPECT_EQ("* 0/1 AAX DSP included", access.dspCountLabel()->getText().getString());

    click(access.exportTypeRadio());
    click(access.venueRadio());
    EXPECT_EQ(4, data->destinationPlatform);
    EXPECT_FALSE(access.countAaxDsp());
    EXPECT_EQ((Rows{"Console", "Phaser"}), rowsOf("Brightwave"));
    EXPECT_FALSE(row("Brightwave", "Console")->formatMatch) << "only Venue AAX products are bright";
    EXPECT_FALSE(access.dspCountLabel()->isVisible());

    click(access.installTypeRadio());
    EXPECT_EQ(0, data->destinationPlatform);
    EXPECT_EQ((Rows{"Console*", "Phaser"}), rowsOf("Brightwave"));
    EXPECT_TRUE(access.dspCountLabel()->isVisible());
}
