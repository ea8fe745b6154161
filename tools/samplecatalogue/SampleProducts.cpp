#include "tools/samplecatalogue/SampleProducts.h"

#include <iterator>

namespace {

// The four formats many products share. The flags combine by bitwise or, so further ones such as
// sampleRTAS or sampleVenue are added per product.
constexpr unsigned allNative = sampleAU | sampleVST2 | sampleVST3 | sampleAAX;

// Fills the fields that every product sets explicitly; the others keep the defaults of
// SampleProduct until makeProducts changes them for single ids.
SampleProduct product(int id, std::string name, std::string alias, int vendorId, int location, unsigned formats,
                      std::string version, std::string description)
{
    SampleProduct made;
    made.id = id;
    made.name = std::move(name);
    made.aliases = {std::move(alias)};
    made.vendorId = vendorId;
    made.location = location;
    made.formats = formats;
    made.version = std::move(version);
    // Reads the alias back from the list because the parameter was moved from above and its
    // content can no longer be relied on. "AuroraReverb" gives "/images/AuroraReverb.png".
    made.image = "/images/" + made.aliases.front() + ".png";
    made.description = std::move(description);
    return made;
}

std::vector<SampleProduct> makeProducts()
{
    std::vector<SampleProduct> list = {
        product(1, "Aurora Reverb", "AuroraReverb", 1, 0, allNative | sampleAAXDSP | sampleVenue | sampleNetDSP,
                "1.4.2", "A lush algorithmic reverb with shimmer and freeze."),
        product(2, "Basalt Compressor", "BasaltComp", 1, 0, sampleAU | sampleVST3 | sampleAAX | sampleAAXDSP, "2.1.0",
                "A feed-back compressor modelled on a classic studio unit."),
        product(3, "Cinder Delay", "CinderDelay", 1, 0, allNative, "1.0.7", "Tape-style delay with wow & flutter."),
        product(4, "Drift Chorus", "DriftChorus", 1, 0, sampleAU | sampleVST3, "1.2.0",
                "A chorus with four voices and a slow drift."),
        product(5, "Ember Saturator", "EmberSat", 1, 0, allNative | sampleNetDSP, "3.0.1",
                "Warm saturation in three flavours: tube, tape and transformer."),
        product(6, "Fjord EQ", "FjordEQ", 1, 0, allNative | sampleAAXDSP | sampleVenue, "1.9.10",
                "A six-band equaliser with linear-phase mode."),
        product(7, "Glacier Limiter", "GlacierLim", 1, 0, sampleAU | sampleVST3 | sampleAAX, "1.1.1",
                "A transparent brick-wall limiter."),
        product(8, "Harbor Gate", "HarborGate", 1, 0, sampleAU | sampleVST2 | sampleVST3, "1.0.0",
                "A noise gate with side-chain filter."),
        product(9, "Channel Strip", "ChannelStrip", 1, 0, sampleAU | sampleVST3 | sampleAAX, "2.4.0",
                "Console channel strip; the mixer module comes as a plug-in of its own."),
        product(10, "Space Echo", "SpaceEcho", 1, 0, sampleAU | sampleVST3, "1.3.3", "A tape echo with spring reverb."),
        product(11, "Lumen Exciter", "LumenExciter", 2, 0, sampleAU | sampleVST3 | sampleAAX, "1.0.2",
                "Adds air and presence to dull recordings."),
        product(12, "Mistral Phaser", "MistralPhaser", 2, 0, sampleAU | sampleVST2 | sampleVST3, "1.5.0",
                "A twelve-stage phaser."),
        product(13, "Nova Tape", "NovaTape", 2, 0, sampleAU | sampleVST3 | sampleAAX | sampleAAXDSP, "2.0.0",
                "Tape machine emulation with three tape formulas."),
        product(14, "Opal Transient", "OpalTransient", 2, 0, sampleVST3 | sampleAAX, "1.0.4",
                "A transient designer for drums."),
        product(15, "Prism Stereo", "PrismStereo", 2, 0, sampleAU | sampleVST3, "1.1.0", "A stereo width tool."),
        product(16, "Quartz De-esser", "QuartzDeess", 2, 0, sampleAU | sampleVST3 | sampleAAX, "1.2.2",
                "A de-esser with a listen mode."),
        product(17, "Rust Distortion", "RustDist", 3, 0, sampleAU | sampleVST2 | sampleVST3 | sampleNetDSP, "0.9.8",
                "Fuzz, overdrive and bit-shredding."),
        product(18, "Slate Bus", "SlateBus", 3, 0,
                sampleAU | sampleVST3 | sampleAAX | sampleAAXDSP | sampleVenue | sampleNetDSP, "4.0.0",
                "A bus compressor for the mix."),
        product(19, "Tin Bitcrusher", "TinCrush", 3, 0, sampleAU | sampleVST3, "1.0.1", "Low bits, low rates."),
        product(20, "Verdigris Filter", "VerdigrisFilter", 3, 0, allNative, "1.6.0",
                "A resonant multimode filter with envelope follower."),
        product(21, "Max's Wobbler", "MaxWobbler", 4, 0, sampleAU | sampleVST3, "0.3.0",
                "A \"wobble\" modulator for bass sounds."),
        product(22, "Zip & Zap", "ZipZap", 4, 0, sampleAU | sampleVST3 | sampleAAX, "1.0.0",
                "Two ring modulators side by side."),
        product(23, "Orvanta Tuner", "OVTuner", 1, 0, sampleNetDSP, "1.0.0", "A tuner for NetDSP systems."),
        product(24, "Wisp Granular", "WispGranular", 1, 1, sampleAU | sampleVST3, "0.9.0b2",
                "Beta: a granular texture generator."),
        product(25, "Yarrow Shimmer", "YarrowShimmer", 2, 1, sampleVST3 | sampleAAX, "0.5.0b1",
                "Beta: an octave shimmer effect."),
        product(26, "Classic Flanger", "ClassicFlanger", 1, 2, allNative | sampleRTAS, "2.0.3",
                "The flanger of our first plug-in collection."),
        product(27, "Classic Tremolo", "ClassicTremolo", 1, 2, sampleAU | sampleVST2, "1.8.0",
                "A tremolo from the first collection."),
        product(28, "Vintage Leveler", "VintageLeveler", 3, 2, sampleAU | sampleVST2 | sampleAAX, "3.2.1",
                "An optical leveling amplifier."),
        product(29, "Vintage Spring", "VintageSpring", 3, 2, sampleVST2 | sampleVST3, "1.0.9", "A spring reverb tank."),
        product(30, "Retired Tape", "RetiredTape", 1, -1, sampleAU | sampleVST3, "1.0.0",
                "No longer offered; no location lists it."),
        product(31, "Internal Test Tone", "TestTone", 1, 0, sampleAU | sampleVST3, "0.0.1",
                "A test-tone generator for the maker's own use."),
    };
    // By product id: a reverb's or an echo's responses run longer than an equaliser's.
    const double impulseMiB[] = {4,   2,   2.6, 1.8, 2.4, 1.6, 2.2, 1.7, 2.3, 6,   3.2, 4.1, 3.5, 1.9, 1.8, 2.1,
                                 4.6, 2.6, 1.5, 1.9, 1.6, 1.8, 1.5, 10,  3,   1.7, 1.5, 2,   5,   2,   1.5};
    static_assert(std::size(impulseMiB) == 31);
    for (SampleProduct& made : list) {
        made.impulseMiB = impulseMiB[made.id - 1];
        if (made.id == 1)
            made.betaVersion = "1.5.0b1";
        if (made.id == 9) {
            made.aliases.push_back("ChannelStrip_mixer");
            made.extras = true;
        }
        if (made.id == 10)
            made.image = "/images/Space Echo.png";
        if (made.id == 15)
            made.nullHash = true;
        if (made.id == 16 || made.id == 30)
            made.image.clear();
        if (made.id == 26 || made.id == 28) {
            made.macToken = "mac64";
            made.win32 = true;
        }
        if (made.id == 27)
            made.macToken = "mac";
        if (made.id == 2 || made.id == 20)
            made.win32 = true;
        if (made.id == 31) {
            made.hidden = true;
            made.published = false;
        }
    }
    return list;
}

} // namespace

const std::vector<SampleProduct>& SampleProducts::products()
{
    // Initialised once, even when several threads make the first call together. The reference
    // stays valid until the program ends, so callers can keep pointers to entries.
    static const std::vector<SampleProduct> list = makeProducts();
    return list;
}

const std::vector<SampleNamed>& SampleProducts::vendors()
{
    // The ids 1 to 4 are the values used as vendorId in the product table. A product with a new
    // vendor needs its row here as well.
    static const std::vector<SampleNamed> list = {
        {1, "Orvanta"}, {2, "Brightwave Audio"}, {3, "Copperline"}, {4, "Max's Lab"}};
    return list;
}

const std::vector<SampleBundleSpec>& SampleProducts::bundles()
{
    // The inner list holds product ids, and a bundle may mix vendors: Mix Bundle takes 13 from
    // vendor 2 and 18 from vendor 3. Legacy Classics holds exactly the four products at location
    // 2. A product may be in no bundle, as 8 and 10 are.
    static const std::vector<SampleBundleSpec> list = {
        {1, "Orvanta Essentials", "essentials", 1, {1, 2, 3, 4, 5}},
        {2, "Mix Bundle", "mixbundle", 1, {6, 7, 9, 13, 18}},
        {3, "Brightwave Complete", "brightwave", 2, {11, 12, 13, 14, 15, 16}},
        {4, "Legacy Classics", "legacy", 1, {26, 27, 28, 29}},
    };
    return list;
}
