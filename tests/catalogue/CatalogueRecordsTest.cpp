/*
 * Builds catalogue records straight from constructor arguments and checks the fields that follow
 * from them. One group of checks uses an overlong name to show where copied text is cut and where
 * it is not, another pins what a fresh record holds before anything is attached, and the last maps
 * format aliases to their description texts. No test depends on another; they share only one
 * constant string.
 */
#include "catalogue/Bundle.h"
#include "catalogue/Format.h"
#include "catalogue/Product.h"
#include "catalogue/Vendor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Seven characters over the 63 that a name or key keeps, so a cut is visible in every comparison.
const std::string seventy(70, 'n');

} // namespace

TEST(CatalogueRecordsTest, NamesAndKeysKeepSixtyThreeCharacters)
{
    const Product product(1, seventy.c_str(), seventy.c_str(), false, true, 2);
    EXPECT_EQ(seventy.substr(0, 63), product.name);
    EXPECT_EQ(seventy.substr(0, 63), product.key);

    // An empty key stays empty here; it is not filled in from the name.
    const Bundle bundle(2, seventy.c_str(), "", true, false, -1);
    EXPECT_EQ(seventy.substr(0, 63), bundle.name);
    EXPECT_STREQ("", bundle.key);
    // The sentence carries all 70 characters, so it has to be built from the constructor's
    // argument and not from the shortened name field.
    EXPECT_EQ("Select all plugins from " + seventy + " that support all selected formats", bundle.text);

    const Vendor vendor(3, seventy.c_str());
    EXPECT_EQ(seventy.substr(0, 63), vendor.name);
    // A vendor is given no key of its own: the key repeats the name, cut included.
    EXPECT_STREQ(vendor.name, vendor.key);
    EXPECT_EQ("Select all plugins from " + seventy + " that support all selected formats", vendor.text);
}

TEST(CatalogueRecordsTest, NewProductHasNoStatementAndNothingAttached)
{
    const Product product(5, "Alpha", "alpha", true, false, -1);
    // The flags true and false give codes 3 and 0 here.
    EXPECT_EQ(3, product.macCode);
    EXPECT_EQ(0, product.winCode);
    EXPECT_TRUE(product.packageFormats.empty());
    EXPECT_TRUE(product.packageBaseNames.empty());
    EXPECT_EQ(nullptr, product.downloadLocation);
    EXPECT_EQ(nullptr, product.image);
    EXPECT_EQ(nullptr, product.checkbox);
    EXPECT_FALSE(product.selected);
    EXPECT_FALSE(product.hasAaxDsp);
    EXPECT_TRUE(product.text.empty());
}

TEST(CatalogueRecordsTest, FormatDescriptionsFollowTheAlias)
{
    // Both AAX aliases share this one text, which covers the two variants together.
    const std::string aax = "AAX Native is a plugin format for use with Avid Pro Tools version 10 and higher.\n\n"
                            "AAX DSP is a plugin format compatible with Avid Pro Tools DSP-based HDX systems; All "
                            "AAX DSP format plugins are also available as AAX Native versions and will be "
                            "included in your bundle.";
    struct Case
    {
        const char* alias;
        std::string text;
    };
    // The last three rows get no text. Matching is exact, so "VST3" in capitals and "au " with a
    // trailing blank are unknown aliases, yet each alias is still stored unchanged as the key.
    const Case cases[] = {
        {"au", "AU is the plugin format used by Apple's Logic as well as other Mac OS X Digital Audio "
               "Workstations that support it"},
        {"aaxnative", aax},
        {"aaxdsp", aax},
        {"vst2", "VST 2 is a plugin format that can be used on Mac or Windows operating systems and in "
                 "Digital Audio Workstations that support it"},
        {"vst3", "VST 3 is a plugin format that can be used on Mac or Windows operating systems and in "
                 "Digital Audio Workstations that support it"},
        {"netdsp", "NetDSP is the plugin format used on networked DSP systems."},
        {"venueaax", ""},
        {"VST3", ""},
        {"au ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        const Format format(1, "Name", c.alias);
        EXPECT_EQ(c.text, format.text);
        EXPECT_STREQ(c.alias, format.key);
        EXPECT_EQ(nullptr, format.checkbox);
        EXPECT_FALSE(format.selected);
    }
}
