#include "tests/pages/SelectionPageFixture.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIUIConstants.h"
#include "platform/vstgui/CTextLabel.h"

#include <cstring>

namespace {

class KQWIPageSelectionFilterTest : public SelectionPageTest
{
protected:
    void SetUp() override
    {
        addLocations(1);
        addVendor(1, "Orvanta");
        addVendor(2, "EQ Tools");
        addFormats();
    }

    // Download/Export to the platform's radio.
    void exportTo(CKQWIRadioKickButton* radio)
    {
        click(access.exportTypeRadio());
        click(radio);
    }
};

} // namespace

TEST_F(KQWIPageSelectionFilterTest, FormatMatchDependsOnTheOfferedPackageKeysPerPlatform)
{
    addProduct(1, "Win64 Only", 1, 0, {formatVst3}, {vst3Win64});
    addProduct(2, "Plain Win", 1, 0, {formatAaxNative}, {aaxnativeWin});
    addProduct(3, "Dsp Mac", 1, 0, {formatAaxNative}, {aaxdspMac64});
    addProduct(4, "Dsp Unlisted", 1, 0, {formatAaxDsp}, {aaxdspMac64});
    addProduct(5, "Venue", 1, 0, {formatVenue, formatVst3}, {vst3Mac64u2});
    tickFormats({"vst3", "aaxnative"});
    show();
    const Product& win64Only = product("Win64 Only");
    const Product& venue = product("Venue");
    struct Case
    {
        const char* what;
        const Product* product;
        bool matches[5];
    };
    const Case cases[] = {
        {"VST3 only for Windows 64-bit", &win64Only, {false, true, true, false, false}},
        {"AAX Native only as plain Windows", &product("Plain Win"), {false, true, true, true, false}},
        {"AAX Native listed, AAX DSP package on the Mac", &product("Dsp Mac"), {true, false, false, false, false}},
        {"AAX DSP package without the AAX Native format listed",
         &product("Dsp Unlisted"),
         {false, false, false, false, false}},
        {"standard keys never match Venue", &venue, {true, false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int platform = 0; platform < 5; ++platform) {
            SCOPED_TRACE(std::string(c.what) + ", platform " + std::to_string(platform));
            data->destinationPlatform = platform;
            EXPECT_EQ(c.matches[platform], page->getProductMatchFormatFilter(c.product));
        }

    format("venueaax").selected = true;
    data->destinationPlatform = 4;
    EXPECT_TRUE(page->getProductMatchFormatFilter(&venue)) << "Venue AAX has no package keys to test";
    EXPECT_FALSE(page->getProductMatchFormatFilter(&win64Only));
}

TEST_F(KQWIPageSelectionFilterTest, WindowsPlatformLocksTheAuBoxUntilTheMacReturns)
{
    addProduct(1, "Au Only", 1, 0, {formatAu}, {auMac64u2});
    addProduct(2, "Both", 1, 0, {formatAu, formatVst3}, {auMac64u2, vst3Win64, vst3Mac64u2});
    show();
    Format& au = format("au");
    ASSERT_TRUE(au.selected);
    exportTo(access.win64Radio());
    EXPECT_EQ(2, data->destinationPlatform);
    EXPECT_FALSE(au.selected);
    EXPECT_TRUE(au.checkbox->locked);
    EXPECT_FALSE(au.checkbox->icon->isVisible());
    EXPECT_EQ(uiColorTable[7], au.checkbox->titleLabel->getFontColor());
    EXPECT_FALSE(row("Orvanta", "Au Only")->formatMatch);
    EXPECT_TRUE(row("Orvanta", "Both")->formatMatch);
    click(au.checkbox);
    EXPECT_FALSE(au.selected) << "a locked box takes no click";

    click(access.macRadio());
    EXPECT_FALSE(au.checkbox->locked);
    EXPECT_TRUE(au.checkbox->icon->isVisible());
    EXPECT_FALSE(au.selected);
    EXPECT_EQ(uiColorTable[6], au.checkbox->titleLabel->getFontColor());
    click(au.checkbox);
    EXPECT_TRUE(au.selected);
}

TEST_F(KQWIPageSelectionFilterTest, VenueHidesTheBoxesAndTicksOnlyVenueAax)
{
    addProduct(1, "Venue Reverb", 1, 0, {formatVenue}, {});
    addProduct(2, "Studio Reverb", 1, 0, {formatVst3}, {vst3Win64});
    tickFormats({"aaxnative", "au", "vst2", "vst3", "netdsp"});
    show();
    exportTo(access.venueRadio());
    EXPECT_FALSE(access.filterLabel()->isVisible());
    for (const Format& f : data->formats) {
        SCOPED_TRACE(f.key);
        EXPECT_FALSE(f.checkbox->isVisible());
        const bool kept = std::strcmp(f.key, "netdsp") != 0 && std::strcmp(f.key, "aaxdsp") != 0;
        EXPECT_EQ(kept, f.selected);
    }
    EXPECT_TRUE(row("Orvanta", "Venue Reverb")->formatMatch);
    EXPECT_FALSE(row("Orvanta", "Studio Reverb")->formatMatch);

    click(access.macRadio());
    EXPECT_FALSE(format("venueaax").selected);
    EXPECT_TRUE(format("vst3").checkbox->isVisible());
}

TEST_F(KQWIPageSelectionFilterTest, ImportHidesTheFilterAndUnticksNetDSP)
{
    addProduct(1, "Reverb", 1, 0, {formatVst3}, {vst3Mac64u2});
    tickFormats({"vst3", "netdsp"});
    show();
    click(access.importTypeRadio());
    EXPECT_FALSE(access.filterLabel()->isVisible());
    for (const Format& f : data->formats)
        EXPECT_FALSE(f.checkbox->isVisible()) << f.key;
    EXPECT_FALSE(format("netdsp").selected);
    EXPECT_TRUE(format("vst3").selected);
}

TEST_F(KQWIPageSelectionFilterTest, SearchMatchesRowsAndEveryRowOfAMatchingGroup)
{
    addProduct(1, "Channel EQ", 1, 0, {formatVst3}, {vst3Mac64u2});
    addProduct(2, "Reverb", 1, 0, {formatVst3}, {vst3Mac64u2});
    addProduct(3, "Tilt", 2, 0, {formatVst3}, {vst3Mac64u2});
    addProduct(4, "Band", 2, 0, {formatVst3}, {vst3Mac64u2});
    show();
    typeSearch("eQ");
    EXPECT_EQ("eq", access.treeRoot().searchText);
    EXPECT_TRUE(row("Orvanta", "Channel EQ")->row->isVisible());
    EXPECT_FALSE(row("Orvanta", "Reverb")->row->isVisible());
    EXPECT_TRUE(row("EQ Tools", "Tilt")->row->isVisible());
    EXPECT_TRUE(row("EQ Tools", "Band")->row->isVisible());

    typeSearch("x");
    EXPECT_FALSE(group("Orvanta")->row->isVisible());
    EXPECT_FALSE(group("EQ Tools")->row->isVisible());
    EXPECT_TRUE(access.treeRoot().row->isVisible()) << "the root row is always shown";

    click(access.clearSearchButton());
    EXPECT_EQ("", access.searchField()->getText().getString());
    for (const char* name : {"Channel EQ", "Reverb"})
        EXPECT_TRUE(row("Orvanta", name)->row->isVisible()) << name;
}

TEST_F(KQWIPageSelectionFilterTest, AvailableFormatsListFiveNamesThenTheRestAndTheUpdate)
{
    addProduct(1, "Suite", 1, 0,
               {formatVst3, formatVst2, formatAu, formatAaxNative, formatAaxDsp, formatNetDSP, formatVenue},
               {vst3Mac64u2, vst3Win64, vst3Win32, auMac64u2, aaxnativeMac64u2, aaxnativeWin64});
    addProduct(2, "Plain", 1, 0, {formatVst3}, {});
    show();
    Product& seven = product("Suite");
    Product& plain = product("Plain");
    std::string line1, line2, platforms;
    page->getAvailableFormatsText(&seven, line1, line2, platforms);
    EXPECT_EQ("AAX DSP, AAX Native, AU, NetDSP, Venue AAX, ", line1);
    EXPECT_EQ("VST2, VST3", line2);
    EXPECT_EQ("Win(x64,x86), macOS(x64, Apple Silicon)", platforms);

    WebInstallerData::setInstalledInfo(seven, vst3Mac64u2, true, "1.0", "/x", "Suite.vst3.mac64u2.ovpackage");
    page->getAvailableFormatsText(&seven, line1, line2, platforms);
    EXPECT_EQ("VST2, VST3, Update available", line2);

    const struct
    {
        int winCode;
        int macCode;
        const char* platforms;
    } codes[] = {{0, 3, "Win, macOS"}, {1, 5, "Win(x64), macOS(x64)"}, {2, 6, "Win(x64,x86), macOS(x64,x86)"}};
    for (const auto& c : codes) {
        plain.winCode = c.winCode;
        plain.macCode = c.macCode;
        page->getAvailableFormatsText(&plain, line1, line2, platforms);
        EXPECT_EQ(c.platforms, platforms);
        EXPECT_EQ("VST3", line1);
        EXPECT_EQ("", line2);
    }
}
