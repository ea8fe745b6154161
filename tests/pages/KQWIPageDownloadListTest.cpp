/*
 * Builds small catalogues in memory and compares what `KQWIPageDownload::buildDownloadList` makes
 * of them, with no page shown and no download started. A test adds formats, products and offered
 * packages through `catalogue`, may set `destinationPlatform`, and passes the resulting list to
 * `expectList`. The order of entries counts as much as their content, because the comparison goes
 * position by position. The fixture supplies two locations and two vendors, which the tests refer
 * to by position and by id.
 */
#include "pages/KQWIPageDownload.h"

#include "tests/pages/DownloadTestCatalogue.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the fields that differ from entry to entry. Host, folder and server index are left out, so
// a test that cares about the location checks them on the list itself.
struct Expected
{
    std::string file;
    std::string label;
    uint64_t size;
};

// The size assertion leaves this helper alone, not the test that called it. A caller that indexes
// the list afterwards has to assert the size again for itself.
void expectList(const std::vector<Expected>& expected, const std::vector<DownloadItem>& list)
{
    ASSERT_EQ(expected.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].file, list[i].file);
        EXPECT_EQ(expected[i].label, list[i].label);
        EXPECT_EQ(expected[i].size, list[i].size);
    }
}

class KQWIPageDownloadListTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so `catalogue`, which holds a reference to `*data`,
    // goes before `data`, and the temporary root goes last.
    TempRoot root;
    NoSystemBus bus;
    std::unique_ptr<WebInstallerData> data;
    std::unique_ptr<DownloadTestCatalogue> catalogue;

    void SetUp() override
    {
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
        catalogue = std::make_unique<DownloadTestCatalogue>(*data);
        // The order fixes the positions used below: 0 is Release and 1 is Beta. Both must exist
        // before a product is added, since a product points into the location list.
        catalogue->addLocation("Release", "release.example", "/downloads/release/");
        catalogue->addLocation("Beta", "beta.example", "/downloads/beta/");
        catalogue->addVendor(1, "Orvanta");
        catalogue->addVendor(2, "Brightwave Audio");
    }
};

} // namespace

// Ten packages are offered, five for each of two base names, and eight are expected: the two VST
// ones drop out. Format packages come first, format by format with both base names under each; the
// custom and manual packages then follow base name by base name.
TEST_F(KQWIPageDownloadListTest, FormatsInCatalogueOrderThenCustomAndManualPackagesPerBaseName)
{
    catalogue->addFormat(1, "AU", "au", true);
    catalogue->addFormat(3, "VST3", "vst3", true);
    // VST belongs to the product and its packages are offered, so the missing tick is the one
    // thing that keeps them out of the list.
    catalogue->addFormat(2, "VST", "vst2", false);
    catalogue->addProduct(9, "Channel Strip", 1, 0, {"ChannelStrip", "ChannelStrip_mixer"}, {1, 2, 3});
    // The lists hold the universal Mac packages only: the built names fall back to them.
    for (const char* base : {"ChannelStrip", "ChannelStrip_mixer"}) {
        const std::string name = base;
        catalogue->offer(0, name + ".au.mac64u2.ovpackage", 1000);
        catalogue->offer(0, name + ".vst3.mac64u2.ovpackage", 2000);
        catalogue->offer(0, name + ".vst2.mac64u2.ovpackage", 3000);
        catalogue->offer(0, name + ".custom.mac.ovpackage", 4000);
        catalogue->offer(0, name + "_manual.doc.ovpackage", 5000);
    }
    data->destinationPlatform = 0;

    const std::vector<DownloadItem> list = KQWIPageDownload::buildDownloadList(*data);
    // The suffix `_mixer` shows up as "Mixer" in the format labels, while custom files and manuals
    // carry the vendor's name without the product's.
    expectList({{"ChannelStrip.au.mac64u2.ovpackage", "Orvanta Channel Strip (AU)", 1000},
                {"ChannelStrip_mixer.au.mac64u2.ovpackage", "Orvanta Channel Strip Mixer (AU)", 1000},
                {"ChannelStrip.vst3.mac64u2.ovpackage", "Orvanta Channel Strip (VST3)", 2000},
                {"ChannelStrip_mixer.vst3.mac64u2.ovpackage", "Orvanta Channel Strip Mixer (VST3)", 2000},
                {"ChannelStrip.custom.mac.ovpackage", "Orvanta (Custom Files)", 4000},
                {"ChannelStrip_manual.doc.ovpackage", "Orvanta (PDF Manual)", 5000},
                {"ChannelStrip_mixer.custom.mac.ovpackage", "Orvanta (Custom Files)", 4000},
                {"ChannelStrip_mixer_manual.doc.ovpackage", "Orvanta (PDF Manual)", 5000}},
               list);
    for (const DownloadItem& item : list) {
        EXPECT_EQ(0, item.serverIndex);
        EXPECT_EQ("release.example", item.host);
        EXPECT_EQ("/downloads/release/", item.folder);
    }
}

// The first product has both AAX formats and the second has AAX Native alone. With both formats
// ticked, the first yields one entry, not two: its package is the `aaxdsp` one and its label names
// both formats.
TEST_F(KQWIPageDownloadListTest, AaxNativeTickedWithAaxDspFetchesTheNativeEntryOnly)
{
    catalogue->addFormat(7, "AAX Native", "aaxnative", true);
    catalogue->addFormat(8, "AAX DSP", "aaxdsp", true);
    catalogue->addProduct(2, "Basalt Compressor", 1, 0, {"BasaltComp"}, {7, 8});
    catalogue->addProduct(11, "Lumen Exciter", 2, 0, {"LumenExciter"}, {7});
    catalogue->offer(0, "BasaltComp.aaxdsp.mac64u2.ovpackage", 100);
    catalogue->offer(0, "LumenExciter.aaxnative.mac64u2.ovpackage", 200);

    expectList({{"BasaltComp.aaxdsp.mac64u2.ovpackage", "Orvanta Basalt Compressor (AAX Native & DSP)", 100},
                {"LumenExciter.aaxnative.mac64u2.ovpackage", "Brightwave Audio Lumen Exciter (AAX Native)", 200}},
               KQWIPageDownload::buildDownloadList(*data));

    // Without AAX Native ticked the AAX DSP format is fetched under its own name.
    data->formats[0].selected = false;
    // `formats[0]` is AAX Native, the first format added. Unticking it also drops the second
    // product, which has no other format.
    expectList({{"BasaltComp.aaxdsp.mac64u2.ovpackage", "Orvanta Basalt Compressor (AAX DSP)", 100}},
               KQWIPageDownload::buildDownloadList(*data));
}

// Six packages are offered and two are expected. VST3 and NetDSP are ticked and have Windows
// packages on offer, yet platform 4 leaves them out; of the two custom packages the Windows one is
// taken.
TEST_F(KQWIPageDownloadListTest, VenueFetchesVenueFormatsOnlyWithWindowsCustomFiles)
{
    catalogue->addFormat(1, "AU", "au", true);
    catalogue->addFormat(3, "VST3", "vst3", true);
    // The key differs from the token in the package name: a format with key `venueaax` is served
    // by the `aaxdsp.win` package.
    catalogue->addFormat(9, "Venue", "venueaax", true);
    catalogue->addFormat(10, "NetDSP", "netdsp", true);
    catalogue->addProduct(6, "Fjord EQ", 1, 0, {"FjordEQ"}, {1, 3, 9, 10});
    for (const char* name :
         {"FjordEQ.aaxdsp.win.ovpackage", "FjordEQ.vst3.win64.ovpackage", "FjordEQ.kq.win.ovpackage",
          "FjordEQ.custom.win.ovpackage", "FjordEQ.custom.mac.ovpackage", "ovshell-ndapi.netrack.win.ovpackage"})
        catalogue->offer(0, name, 300);
    data->destinationPlatform = 4;

    // The shell package has no Venue token, so no list offers it.
    expectList({{"FjordEQ.aaxdsp.win.ovpackage", "Orvanta Fjord EQ (Venue)", 300},
                {"FjordEQ.custom.win.ovpackage", "Orvanta (Custom Files)", 300}},
               KQWIPageDownload::buildDownloadList(*data));
}

// Two products have NetDSP, but the shell package is expected a single time, after the products'
// own packages. The first product lives at the Beta location, which shows that the shell's
// location does not follow the first product.
TEST_F(KQWIPageDownloadListTest, TickedNetDSPAddsTheShellOnceFromTheReleaseLocation)
{
    catalogue->addFormat(10, "NetDSP", "netdsp", true);
    catalogue->addFormat(1, "AU", "au", true);
    // Location 1 is Beta, which puts "(Beta)" between the product name and the format in the
    // label.
    catalogue->addProduct(1, "Aurora Reverb", 1, 1, {"AuroraReverb"}, {1, 10});
    catalogue->addProduct(5, "Ember Saturator", 1, 0, {"EmberSat"}, {1, 10});
    // NetDSP packages carry the token `kq` in their names, not the format's key `netdsp`.
    catalogue->offer(1, "AuroraReverb.kq.win.ovpackage", 10);
    catalogue->offer(1, "AuroraReverb.au.win64.ovpackage", 10);
    catalogue->offer(0, "EmberSat.kq.win.ovpackage", 20);
    catalogue->offer(0, "ovshell-ndapi.netrack.win.ovpackage", 30);
    data->destinationPlatform = 2;

    const std::vector<DownloadItem> list = KQWIPageDownload::buildDownloadList(*data);
    // AU packages are Mac packages: nothing for Windows.
    expectList({{"AuroraReverb.kq.win.ovpackage", "Orvanta Aurora Reverb (Beta) (NetDSP)", 10},
                {"EmberSat.kq.win.ovpackage", "Orvanta Ember Saturator (NetDSP)", 20},
                {"ovshell-ndapi.netrack.win.ovpackage", "OVShell", 30}},
               list);
    // Asserted again although `expectList` compared the sizes: a failure there does not end this
    // test, and the indexes below would run past a shorter list.
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("beta.example", list[0].host);
    EXPECT_EQ("/downloads/beta/", list[0].folder);
    EXPECT_EQ(1, list[0].serverIndex);
    EXPECT_EQ("release.example", list[2].host);
    EXPECT_EQ(0, list[2].serverIndex);
}

TEST_F(KQWIPageDownloadListTest, UnselectedProductsAndUnlistedPackagesAreLeftOut)
{
    catalogue->addFormat(3, "VST3", "vst3", true);
    catalogue->addProduct(3, "Cinder Delay", 1, 0, {"CinderDelay"}, {3});
    // The package is offered with a size of 40 and its format is ticked, so clearing the selection
    // on the returned reference is what leaves this product out.
    catalogue->addProduct(4, "Drift Chorus", 1, 0, {"DriftChorus"}, {3}).selected = false;
    catalogue->addProduct(12, "Mistral Phaser", 2, 0, {"MistralPhaser"}, {3});
    catalogue->offer(0, "CinderDelay.vst3.mac.ovpackage", 0);
    catalogue->offer(0, "DriftChorus.vst3.mac.ovpackage", 40);
    catalogue->offer(0, "MistralPhaser.vst3.mac.ovpackage", 50);
    // A listed size of 0 counts as not offered.
    expectList({{"MistralPhaser.vst3.mac.ovpackage", "Brightwave Audio Mistral Phaser (VST3)", 50}},
               KQWIPageDownload::buildDownloadList(*data));
}
