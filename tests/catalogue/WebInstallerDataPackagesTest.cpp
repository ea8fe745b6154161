#include "catalogue/WebInstallerData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Adds the ids one by one in the order given, so an entry's index in packageFormats follows the
// list. AddingAKnownIdChangesNothing depends on this when it looks for its third entry at index 2.
Product productWith(std::initializer_list<int> ids)
{
    Product product(1, "Alpha", "Alpha", false, true, 1);
    for (const int id : ids)
        WebInstallerData::addPackageFormat(product, id);
    return product;
}

std::string idsText(std::initializer_list<int> ids)
{
    std::string text;
    for (const int id : ids)
        text += std::to_string(id) + " ";
    return text;
}

} // namespace

TEST(WebInstallerDataPackagesTest, PackageKeyTables)
{
    struct Row
    {
        int id;
        const char* key;
        int formatType;
        int platform;
    };
    const Row rows[] = {
        {1, "aaxdsp.win", 2, 3},         {2, "aaxdsp.win64", 2, 2},   {3, "aaxdsp.mac", 2, 0},
        {4, "aaxdsp.mac64", 2, 0},       {5, "aaxdsp.mac64u2", 2, 0}, {6, "aaxnative.win", 2, 3},
        {7, "aaxnative.win64", 2, 2},    {8, "aaxnative.mac", 2, 0},  {9, "aaxnative.mac64", 2, 0},
        {10, "aaxnative.mac64u2", 2, 0}, {11, "vst2.mac", 3, 0},      {12, "vst2.mac64", 3, 0},
        {13, "vst2.mac64u2", 3, 0},      {14, "vst2.win32", 3, 3},    {15, "vst2.win64", 3, 2},
        {16, "vst3.mac", 4, 0},          {17, "vst3.mac64", 4, 0},    {18, "vst3.mac64u2", 4, 0},
        {19, "vst3.win32", 4, 3},        {20, "vst3.win64", 4, 2},    {21, "au.mac", 1, 0},
        {22, "au.mac64", 1, 0},          {23, "au.mac64u2", 1, 0},
    };
    EXPECT_EQ(23u, PackageFormat::toStringMap.size());
    EXPECT_EQ(23u, PackageFormat::fromStringMap.size());
    EXPECT_EQ(24u, PackageFormat::packageFormatToFormatType.size());
    EXPECT_EQ(24u, PackageFormat::packageFormatToPlatform.size());
    EXPECT_EQ(-1, PackageFormat::packageFormatToFormatType.at(0));
    EXPECT_EQ(-1, PackageFormat::packageFormatToPlatform.at(0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.key, PackageFormat::toStringMap.at(row.id));
        EXPECT_EQ(row.id, PackageFormat::fromStringMap.at(row.key));
        EXPECT_EQ(row.formatType, PackageFormat::packageFormatToFormatType.at(row.id));
        EXPECT_EQ(row.platform, PackageFormat::packageFormatToPlatform.at(row.id));
        EXPECT_EQ(row.key, PackageFormat(row.id).name);
    }
    EXPECT_EQ("undefined", PackageFormat(0).name);
    EXPECT_EQ("undefined", PackageFormat(24).name);
}

TEST(WebInstallerDataPackagesTest, BuildCodesFromPackageIds)
{
    struct Case
    {
        // An initializer_list only refers to its numbers. They stay alive here because the table
        // is a local aggregate initialised in place; a list stored after its full expression has
        // ended would dangle.
        std::initializer_list<int> ids;
        // Depends on the whole set, not on the last id added. With 19, 20 and 7 the code is 2;
        // adding vst2.win32 (14) alone drops it to 0, and vst2.win64 (15) brings it back to 2.
        int winCode;
        // The VST 3 and AU variants have to be matched by the AAX ones. The mac64u2 pair 18 and 23
        // gives 4 with 10 or 5, but 3 without AAX. The pairs 17 and 22, and 16 and 21, give 5 and
        // 6 even without AAX.
        int macCode;
    };
    const Case cases[] = {
        {{}, 0, 3},
        {{20}, 0, 3},
        {{20, 7}, 1, 3},
        {{19, 20, 7}, 2, 3},
        {{19, 20, 14, 7}, 0, 3},
        {{19, 20, 14, 15, 7}, 2, 3},
        {{20, 2}, 1, 3},
        {{20, 2, 6}, 0, 3},
        {{19, 20, 2, 6}, 2, 3},
        {{18, 23, 10}, 0, 4},
        {{18, 23, 5}, 0, 4},
        {{18, 23, 5, 4}, 0, 3},
        {{18, 23, 13, 10}, 0, 4},
        {{18, 23, 12, 10}, 0, 3},
        {{18, 23}, 0, 3},
        {{17, 22}, 0, 5},
        {{17, 22, 5, 4}, 0, 3},
        {{17, 22, 5, 4, 3}, 0, 5},
        {{17, 22, 10}, 0, 3},
        {{16, 21}, 0, 6},
        {{16, 21, 5, 8}, 0, 3},
        {{16, 21, 5, 8, 9}, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(idsText(c.ids));
        const Product product = productWith(c.ids);
        EXPECT_EQ(c.winCode, product.winCode);
        EXPECT_EQ(c.macCode, product.macCode);
    }
}

TEST(WebInstallerDataPackagesTest, AddingAKnownIdChangesNothing)
{
    Product product = productWith({20, 7});
    // A value that no row of the build code table produces. If it survives the repeated id 20, the
    // codes were not calculated again.
    product.winCode = 9;
    WebInstallerData::addPackageFormat(product, 20);
    EXPECT_EQ(2u, product.packageFormats.size());
    EXPECT_EQ(9, product.winCode);
    // A new id does trigger the calculation, which replaces the 9. The set 20, 7, 19 gives 2, as
    // 19, 20, 7 does in the table, so the order of adding makes no difference here.
    WebInstallerData::addPackageFormat(product, 19);
    ASSERT_EQ(3u, product.packageFormats.size());
    EXPECT_EQ("vst3.win32", product.packageFormats[2].name);
    EXPECT_EQ(2, product.winCode);
}

TEST(WebInstallerDataPackagesTest, PackageKeyAndBaseNameOfAFileName)
{
    struct Case
    {
        const char* name;
        const char* key;
        const char* base;
    };
    // The key runs from the first dot to the last and needs at least three dots: "a.b.c.d" gives
    // "b.c", while "a.b.c" gives nothing. The base name ends at the first dot, and then loses
    // "_manual", but a name without a dot keeps it.
    const Case cases[] = {
        {"base.vst3.mac64u2.ovpackage", "vst3.mac64u2", "base"},
        {"a.b.c", "", "a"},
        {"a.b.c.d", "b.c", "a"},
        {"a..c.d", ".c", "a"},
        {"a.", "", "a"},
        {"nodots", "", "nodots"},
        {"Beta_manual.pdf.ovpackage", "", "Beta"},
        {"Beta_manual", "", "Beta_manual"},
        {"Gamma", "", "Gamma"},
        {"Delta.x_manual.ovpackage", "", "Delta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key, WebInstallerData::getPackageFormatKey(c.name));
        EXPECT_EQ(c.base, WebInstallerData::getPackageBaseName(c.name));
    }
}

TEST(WebInstallerDataPackagesTest, LinkStrings)
{
    WebInstallerData data(nullptr, nullptr);
    for (const char* key : {"vst3", "aaxnative", "venueaax", "netdsp", "aaxdsp", "au"})
        data.formats.emplace_back(1, key, key);
    Product product(1, "Alpha", "Alpha", false, true, 1);
    product.packageBaseNames = {"Alpha", "AlphaMono"};
    Product dsp = product;
    dsp.hasAaxDsp = true;

    struct Case
    {
        const Product& product;
        int format;
        int baseName;
        int platform;
        const char* name;
    };
    const Case cases[] = {
        {product, 0, 0, 2, "Alpha.vst3.win64.ovpackage"},
        {product, 0, 1, 3, "AlphaMono.vst3.win32.ovpackage"},
        {product, 0, 0, 0, "Alpha.vst3.mac.ovpackage"},
        {product, 0, 0, 1, "Alpha.vst3..ovpackage"},
        {product, 0, 0, 4, "Alpha.vst3.win.ovpackage"},
        {dsp, 1, 0, 0, "Alpha.aaxdsp.mac.ovpackage"},
        {product, 1, 0, 0, "Alpha.aaxnative.mac.ovpackage"},
        {product, 1, 0, 3, "Alpha.aaxnative.win.ovpackage"},
        {product, 2, 0, 4, "Alpha.aaxdsp.win.ovpackage"},
        {product, 2, 0, 2, "Alpha.aaxdsp.win64.ovpackage"},
        {product, 3, 0, 0, "Alpha.kq.mac.ovpackage"},
        {product, 3, 0, 2, "Alpha.kq.win.ovpackage"},
        {product, 4, 0, 2, "Alpha.aaxdsp.win.ovpackage"},
        {product, 5, 0, 0, "Alpha.au.mac.ovpackage"},
        {product, 0, 2, 0, ""},
        {product, 6, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, data.getLinkString(c.product, c.format, c.baseName, c.platform));
    }
}

TEST(WebInstallerDataPackagesTest, ValidatesAndExchangesPackageNames)
{
    WebInstallerData data(nullptr, nullptr);
    // With a single map, 0 is the only valid list index; the rows with -1 and 1 probe both sides
    // of it.
    data.fileInfoMaps.resize(1);
    for (const char* name : {"Alpha.vst3.mac64u2.ovpackage", "Alpha.aaxnative.win64.ovpackage",
                             "Alpha.au.mac64.ovpackage", "Alpha.au.mac64u2.ovpackage", "Alpha.vst3.win64.ovpackage"})
        data.fileInfoMaps[0][WebInstallerData::getPackageBaseName(name)][name].Package = name;

    struct Case
    {
        const char* name;
        int list;
        bool valid;
        const char* result;
    };
    // Only an unversioned request is exchanged. For AU both mac64 and mac64u2 are on file and
    // mac64 wins; for VST 3 only mac64u2 is there, so it is taken. A request for mac64 itself gets
    // no substitute, and neither does vst3.win, unlike aaxnative.win. A rejected name stays
    // unchanged.
    const Case cases[] = {
        {"Alpha.vst3.mac.ovpackage", 0, true, "Alpha.vst3.mac64u2.ovpackage"},
        {"Alpha.vst3.mac64.ovpackage", 0, false, "Alpha.vst3.mac64.ovpackage"},
        {"Alpha.au.mac.ovpackage", 0, true, "Alpha.au.mac64.ovpackage"},
        {"Alpha.vst3.win64.ovpackage", 0, true, "Alpha.vst3.win64.ovpackage"},
        {"Alpha.aaxnative.win.ovpackage", 0, true, "Alpha.aaxnative.win64.ovpackage"},
        {"Alpha.vst3.win.ovpackage", 0, false, "Alpha.vst3.win.ovpackage"},
        {"Beta.vst3.mac.ovpackage", 0, false, "Beta.vst3.mac.ovpackage"},
        {"Alpha.vst3.mac.ovpackage", -1, false, "Alpha.vst3.mac.ovpackage"},
        {"Alpha.vst3.mac.ovpackage", 1, false, "Alpha.vst3.mac.ovpackage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in list " + std::to_string(c.list));
        std::string name = c.name;
        EXPECT_EQ(c.valid, data.validateAndExchangePackageName(name, c.list));
        EXPECT_EQ(c.result, name);
    }
}

TEST(WebInstallerDataPackagesTest, FormatQueries)
{
    WebInstallerData data(nullptr, nullptr);
    EXPECT_FALSE(data.isVSTSelected());
    data.formats.emplace_back(1, "VST 3", "vst3");
    data.formats.emplace_back(2, "VST 2", "vst2");
    data.formats.emplace_back(3, "VST", "vst");
    data.formats[0].selected = true;
    // A selected VST 3 does not count as VST; the answer changes only when the vst2 entry is
    // selected as well.
    EXPECT_FALSE(data.isVSTSelected());
    data.formats[1].selected = true;
    EXPECT_TRUE(data.isVSTSelected());

    Product product(1, "Alpha", "Alpha", false, true, 1);
    product.formatIds = {4, 7};
    struct Case
    {
        const char* what;
        Format format;
        int platform;
        bool valid;
    };
    // Two conditions have to hold: the format id is among the product's formatIds, and the
    // platform suits the format. AU passes the first on platform 2 but fails the second.
    const Case cases[] = {
        {"au on Mac", Format(4, "AU", "au"), 0, true},
        {"au on Windows", Format(4, "AU", "au"), 2, false},
        {"vst3 on Windows", Format(7, "VST 3", "vst3"), 2, true},
        {"format not offered", Format(8, "VST 2", "vst2"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.valid, data.isValidConfiguration(product, c.format, c.platform));
    }
}
