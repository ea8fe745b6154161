#include "tests/pages/SelectionPageFixture.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/CKQWIScrollView.h"
#include "platform/vstgui/CTextLabel.h"

#include <cstdint>

namespace {

constexpr uint64_t mebibyte = 1024 * 1024;

class KQWIPageSelectionSummaryTest : public SelectionPageTest
{
protected:
    void SetUp() override
    {
        addLocations(1);
        addVendor(1, "Orvanta");
        addFormats();
    }

    void list(const std::string& base, const std::string& name, uint64_t mebibytes)
    {
        FileInfoEntry& entry = data->fileInfoMaps[0][base][name];
        entry.Package = name;
        entry.Size = mebibytes * mebibyte;
    }

    std::string sizeText() const { return access.sizeLabel()->getText().getString(); }
    std::string countText() const { return access.countLabel()->getText().getString(); }

    std::vector<std::string> includedNames() const
    {
        std::vector<std::string> names;
        for (const KQWIPageSelection::IncludedRow& row : access.includedRows()) {
            EXPECT_EQ(row.name, row.label->getText().getString());
            names.push_back(row.name);
        }
        return names;
    }
};

} // namespace

TEST_F(KQWIPageSelectionSummaryTest, CountLineNamesTheTickedFormats)
{
    addProduct(1, "Alpha", 1, 0, {formatVst3, formatAu}, {vst3Mac64u2, auMac64u2});
    addProduct(2, "Beta", 1, 0, {formatVst3}, {vst3Mac64u2});
    addProduct(3, "Gamma", 1, 0, {formatVst2}, {vst2Mac64u2});
    addProduct(4, "Delta", 1, 0, {formatAaxNative}, {aaxdspMac64}).hasAaxDsp = true;
    addProduct(5, "Venue", 1, 0, {formatVenue}, {});
    const struct
    {
        const char* what;
        std::initializer_list<const char*> ticked;
        const char* count;
    } cases[] = {
        {"AAX Native, AU, VST3", {"aaxnative", "au", "vst3"}, "0/3 Native AAX, AU, VST3"},
        {"NetDSP first", {"netdsp", "vst2"}, "0/1 Native, VST2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tickFormats(c.ticked);
        show();
        EXPECT_EQ(c.count, countText());
    }
    EXPECT_FALSE(access.dspCountLabel()->isVisible()) << "AAX Native is not ticked";

    tickFormats({"aaxnative", "vst3"});
    show();
    tick(row("Orvanta", "Delta*"));
    EXPECT_EQ("1/3 Native AAX, VST3", countText());
    EXPECT_EQ("* 1/1 AAX DSP included", access.dspCountLabel()->getText().getString());

    click(access.exportTypeRadio());
    click(access.venueRadio());
    EXPECT_EQ("0/1 Venue AAX", countText());
}

TEST_F(KQWIPageSelectionSummaryTest, SizeLinePredictsTheDownload)
{
    addProduct(1, "Alpha", 1, 0, {formatVst3, formatAaxNative, formatAaxDsp, formatVenue}, {vst3Mac64u2, aaxdspMac64})
        .hasAaxDsp = true;
    addProduct(2, "Beta", 1, 0, {formatVst3}, {vst3Mac64u2});
    list("Alpha", "Alpha.vst3.mac64u2.ovpackage", 1022);
    list("Alpha", "Alpha.aaxdsp.mac64.ovpackage", 512);
    list("Alpha", "Alpha.aaxdsp.win.ovpackage", 7);
    list("Alpha", "Alpha.custom.win.ovpackage", 2);
    list("Alpha", "Alpha.custom.mac.ovpackage", 1);
    list("Alpha", "Alpha_manual.doc.ovpackage", 1);
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> ticked;
        const char* product;
        const char* size;
    };
    const Case cases[] = {
        {"exactly 1024 MiB with the Mac custom and manual packages", {"vst3"}, "Alpha", "1024.0 MB"},
        {"AAX Native carries AAX DSP: counted once", {"vst3", "aaxnative", "aaxdsp"}, "Alpha*", "1.5 GB"},
        {"packages not listed", {"vst3"}, "Beta", "0.0 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tickFormats(c.ticked);
        show();
        tick(row("Orvanta", c.product));
        EXPECT_TRUE(access.sizeLabel()->isVisible());
        EXPECT_EQ(c.size, sizeText());
        // The saved selection outlives the next hand-over.
        tick(row("Orvanta", c.product));
    }

    tickFormats({"vst3", "aaxnative", "venueaax"});
    show();
    click(access.exportTypeRadio());
    click(access.venueRadio());
    tick(row("Orvanta", "Alpha"));
    EXPECT_EQ("10.0 MB", sizeText()) << "Venue AAX, custom and manual packages only";
}

TEST_F(KQWIPageSelectionSummaryTest, AaxDspCountsWhenTheCatalogueHasNoAaxNative)
{
    data->formats.clear();
    data->formats.emplace_back(formatAaxDsp, "AAX DSP", "aaxdsp");
    addProduct(1, "Alpha", 1, 0, {formatAaxDsp}, {aaxdspMac64});
    list("Alpha", "Alpha.aaxdsp.mac64.ovpackage", 3);
    tickFormats({"aaxdsp"});
    show();
    tick(row("Orvanta", "Alpha"));
    EXPECT_EQ("3.0 MB", sizeText());
}

TEST_F(KQWIPageSelectionSummaryTest, WithoutSelectionTheSizeIsHiddenAndDownloadLocked)
{
    addProduct(1, "Alpha", 1, 0, {formatVst3}, {vst3Mac64u2});
    show();
    EXPECT_FALSE(access.sizeLabel()->isVisible());
    EXPECT_FALSE(access.sizeCaption()->isVisible());
    EXPECT_TRUE(access.downloadInstallButton()->locked);
    EXPECT_EQ("0/1 Native AAX, AU, VST2, VST3", countText());
    click(access.downloadInstallButton());
    EXPECT_TRUE(results.all().empty());

    tick(row("Orvanta", "Alpha"));
    EXPECT_FALSE(access.downloadInstallButton()->locked);
    EXPECT_TRUE(access.sizeCaption()->isVisible());
    click(access.exportTypeRadio());
    EXPECT_FALSE(access.downloadInstallButton()->isVisible());
    EXPECT_TRUE(access.downloadExportButton()->isVisible());
    EXPECT_FALSE(access.downloadExportButton()->locked) << "the tick survives the rebuild";
}

TEST_F(KQWIPageSelectionSummaryTest, IncludedListIsSortedAndHasEachProductOnce)
{
    addProduct(1, "zeta", 1, 0, {formatVst3}, {vst3Mac64u2});
    addProduct(2, "Alpha", 1, 0, {formatVst3}, {vst3Mac64u2});
    addProduct(3, "beta", 1, 0, {formatVst3}, {vst3Mac64u2}).hasAaxDsp = true;
    addBundle(1, "One", {1, 2, 3});
    addBundle(2, "Two", {3, 1});
    tickFormats({"vst3"});
    show();
    tick(row("Orvanta", "zeta"));
    tick(row("Orvanta", "beta"));
    tick(row("Orvanta", "Alpha"));
    EXPECT_EQ((std::vector<std::string>{"Orvanta Alpha", "Orvanta beta*", "Orvanta zeta"}), includedNames())
        << "case-insensitive order; the AAX DSP mark while the AAX DSP line is hidden";
    EXPECT_FALSE(access.dspCountLabel()->isVisible());
    EXPECT_EQ(3 * 18 + 6, access.includedScroll()->getContainerSize().getHeight());

    click(access.bundlesRadio());
    EXPECT_EQ(5u, access.treeSelection().tickedRows.size());
    EXPECT_EQ(3u, page->getUniqueSelectedProducts().size());
    EXPECT_EQ((std::vector<std::string>{"Orvanta Alpha", "Orvanta beta*", "Orvanta zeta"}), includedNames());
    for (size_t k = 0; k < access.includedRows().size(); ++k)
        EXPECT_EQ(18.0 * static_cast<double>(k), access.includedRows()[k].label->getViewSize().top);
}
