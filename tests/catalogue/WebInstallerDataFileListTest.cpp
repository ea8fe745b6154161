#include "catalogue/WebInstallerData.h"

#include "catalogue/RecordTextInternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool read(const std::string& text, FileInfoMap& list)
{
    return WebInstallerData::readFileList(text.data(), text.size(), list);
}

std::string packageNames(const FileInfoMap& list)
{
    // Every name ends in a blank, so an empty list gives an empty text, and the order in which the
    // entries are walked is part of the comparison.
    std::string names;
    for (const auto& [base, group] : list) {
        for (const auto& [name, entry] : group)
            names += base + ":" + name + " ";
    }
    return names;
}

DownloadLocation location(int id)
{
    DownloadLocation result;
    result.id = id;
    copyCut(result.name, "L" + std::to_string(id));
    return result;
}

Product product(const char* key, std::vector<std::string> baseNames)
{
    Product result(1, key, key, false, true, 1);
    result.packageBaseNames = std::move(baseNames);
    return result;
}

void offer(FileInfoMap& list, const std::string& packageName)
{
    // Groups by the program's own base-name rule, so a package lands where the matching code looks
    // for it. Both levels are created on first use.
    list[WebInstallerData::getPackageBaseName(packageName)][packageName].Package = packageName;
}

} // namespace

TEST(WebInstallerDataFileListTest, AcceptsItemsWithPackageAndSize)
{
    struct Case
    {
        const char* what;
        std::string json;
        bool parsed;
        std::string names;
    };
    const Case cases[] = {
        {"one item", R"([{"Package":"Alpha.vst3.mac.ovpackage","Size":100}])", true, "Alpha:Alpha.vst3.mac.ovpackage "},
        {"fractional size", R"([{"Package":"A.b.c.ovpackage","Size":100.0}])", true, ""},
        {"negative size", R"([{"Package":"A.b.c.ovpackage","Size":-1}])", true, ""},
        {"exponent size", R"([{"Package":"A.b.c.ovpackage","Size":1e2}])", true, ""},
        {"string size", R"([{"Package":"A.b.c.ovpackage","Size":"100"}])", true, ""},
        {"no size", R"([{"Package":"A.b.c.ovpackage"}])", true, ""},
        {"package not a string", R"([{"Package":7,"Size":1}])", true, ""},
        {"object members in key order",
         R"({"y":{"Package":"Y.a.b.ovpackage","Size":1},"x":{"Package":"X.a.b.ovpackage","Size":2}})", true,
         "X:X.a.b.ovpackage Y:Y.a.b.ovpackage "},
        {"non-object items skipped", R"([1,"a",null,[],{"Package":"B.a.b.ovpackage","Size":0}])", true,
         "B:B.a.b.ovpackage "},
        {"top-level string", R"("text")", true, ""},
        {"top-level null", "null", true, ""},
        {"trailing text ignored", R"([{"Package":"C.a.b.ovpackage","Size":3}] trailing garbage)", true,
         "C:C.a.b.ovpackage "},
        {"grouped by base name",
         R"([{"Package":"D.vst3.mac.ovpackage","Size":1},{"Package":"D_manual.pdf.ovpackage","Size":1}])", true,
         "D:D.vst3.mac.ovpackage D:D_manual.pdf.ovpackage "},
        {"not JSON", "{broken", false, "keep "},
        {"empty", "", false, "keep "},
        {"truncated", R"([{"Package":"Alpha.vst3.mac.ovpackage","Si)", false, "keep "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileInfoMap list;
        list["keep"]["keep"].Package = "keep";
        EXPECT_EQ(c.parsed, read(c.json, list));
        std::string names = packageNames(list);
        if (!c.parsed)
            names = list.count("keep") != 0 ? "keep " : "";
        EXPECT_EQ(c.names, names);
    }
}

TEST(WebInstallerDataFileListTest, ReadsEntryFieldsAndLetsTheLaterItemWin)
{
    FileInfoMap list;
    ASSERT_TRUE(read(R"([
        {"Package":"Alpha.vst3.mac.ovpackage","Size":100,"Filenames":["Alpha.vst3",5,"AlphaMono.vst3"],
         "Notes":"first","Version":"1.2.3","Extra":true},
        {"Package":"Beta.au.mac.ovpackage","Size":18446744073709551615,"Filenames":"x","Notes":1,"Version":null},
        {"Package":"Gamma.au.mac.ovpackage","Size":5,"Filenames":["G.component"],"Version":"2"},
        {"Package":"Gamma.au.mac.ovpackage","Size":6,"Filenames":[]}
    ])",
                     list));
    const FileInfoEntry& alpha = list.at("Alpha").at("Alpha.vst3.mac.ovpackage");
    EXPECT_EQ(100u, alpha.Size);
    EXPECT_EQ((std::vector<std::string>{"Alpha.vst3", "AlphaMono.vst3"}), alpha.Filenames);
    EXPECT_EQ("first", alpha.Notes);
    EXPECT_EQ("1.2.3", alpha.Version);

    const FileInfoEntry& beta = list.at("Beta").at("Beta.au.mac.ovpackage");
    EXPECT_EQ(UINT64_MAX, beta.Size);
    EXPECT_TRUE(beta.Filenames.empty());
    EXPECT_TRUE(beta.Notes.empty());
    EXPECT_TRUE(beta.Version.empty());

    const FileInfoEntry& gamma = list.at("Gamma").at("Gamma.au.mac.ovpackage");
    EXPECT_EQ(6u, gamma.Size);
    EXPECT_TRUE(gamma.Filenames.empty());
    EXPECT_TRUE(gamma.Version.empty());
}

TEST(WebInstallerDataFileListTest, ReadsOnlyUpToTheFirstNulOrTheGivenLength)
{
    const char text[] = "[{\"Package\":\"A.b.c.d\",\"Size\":1}]\0garbage";
    FileInfoMap list;
    // The length leaves out the literal's own terminator but takes in the inner NUL and the text
    // behind it, so it is the NUL that ends the reading.
    ASSERT_TRUE(WebInstallerData::readFileList(text, sizeof(text) - 1, list));
    EXPECT_EQ(1u, list.size());
    // A buffer without NUL is read to its length only.
    const std::string unterminated = "[{\"Package\":\"A.b.c.d\",\"Size\":1}]";
    // One byte less cuts off the closing bracket. The call has to fail, although the bracket is
    // still there in memory right behind the given length.
    EXPECT_FALSE(WebInstallerData::readFileList(unterminated.data(), unterminated.size() - 1, list));
}

TEST(WebInstallerDataFileListTest, AssignsProductsToTheFirstOfferingLocation)
{
    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations = {location(0), location(1)};
    data.fileInfoMaps.resize(2);
    offer(data.fileInfoMaps[0], "P.vst3.mac64.ovpackage");
    offer(data.fileInfoMaps[1], "P.vst3.win64.ovpackage");
    offer(data.fileInfoMaps[1], "Q.vst3.win64.ovpackage");
    data.products = {product("P", {"P"}), product("Gone", {"Gone"}), product("Q", {"Q"})};

    // P is offered by both locations: the product itself takes location 0, and a copy for location
    // 1 is added at the end, behind Q. Gone is in no list and is dropped, so Q moves up to index
    // 1.
    data.updateProductList();
    ASSERT_EQ(3u, data.products.size());
    EXPECT_STREQ("P", data.products[0].key);
    EXPECT_EQ(&data.downloadLocations[0], data.products[0].downloadLocation);
    EXPECT_STREQ("Q", data.products[1].key);
    EXPECT_EQ(&data.downloadLocations[1], data.products[1].downloadLocation);
    EXPECT_STREQ("P", data.products[2].key);
    EXPECT_EQ(&data.downloadLocations[1], data.products[2].downloadLocation);
}

TEST(WebInstallerDataFileListTest, OneOfferPerBaseNameAndLocation)
{
    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations = {location(0), location(1)};
    data.fileInfoMaps.resize(2);
    for (const char* name : {"P.vst3.mac64.ovpackage", "S1.vst3.mac64.ovpackage", "S2.vst3.mac64.ovpackage"})
        offer(data.fileInfoMaps[0], name);
    for (const char* name : {"P.vst3.win64.ovpackage", "S1.vst3.win64.ovpackage", "S2.vst3.win64.ovpackage"})
        offer(data.fileInfoMaps[1], name);
    // The catalogue's own product for location 1, recognised by its key P, stands in for a copy of
    // the first product; S gets one copy for its two base names at location 1.
    Product own = product("P", {"Pwin"});
    // The base name Pwin is in neither list, so this product owes its place to the location set
    // here beforehand. Without it, P would need a copy for location 1, as in the test above.
    own.downloadLocation = &data.downloadLocations[1];
    data.products = {product("P", {"P"}), own, product("S", {"S1", "S2"})};

    data.updateProductList();
    // Three products and one copy: P at location 0, the catalogue's own P at location 1, S at
    // location 0, and the copy of S at location 1. One copy per base name would make five.
    ASSERT_EQ(4u, data.products.size());
    EXPECT_EQ(&data.downloadLocations[0], data.products[0].downloadLocation);
    EXPECT_EQ(&data.downloadLocations[1], data.products[1].downloadLocation);
    EXPECT_STREQ("S", data.products[2].key);
    EXPECT_EQ(&data.downloadLocations[0], data.products[2].downloadLocation);
    EXPECT_STREQ("S", data.products[3].key);
    EXPECT_EQ(&data.downloadLocations[1], data.products[3].downloadLocation);
}

TEST(WebInstallerDataFileListTest, ALocationWithoutIdIsReplaced)
{
    WebInstallerData data(nullptr, nullptr);
    // An id of -1 marks the first location as being without one. P is offered there too, but moves
    // on to location 1 instead of being copied, so one product is left and not two.
    data.downloadLocations = {location(-1), location(1)};
    data.fileInfoMaps.resize(2);
    offer(data.fileInfoMaps[0], "P.vst3.mac64.ovpackage");
    offer(data.fileInfoMaps[1], "P.vst3.win64.ovpackage");
    data.products = {product("P", {"P"})};
    data.updateProductList();
    ASSERT_EQ(1u, data.products.size());
    EXPECT_EQ(&data.downloadLocations[1], data.products[0].downloadLocation);
}

TEST(WebInstallerDataFileListTest, NoListsDropsEveryProduct)
{
    WebInstallerData data(nullptr, nullptr);
    // There is a location but fileInfoMaps is left empty, so nothing is offered and the product
    // goes.
    data.downloadLocations = {location(0)};
    data.products = {product("P", {"P"})};
    data.updateProductList();
    EXPECT_TRUE(data.products.empty());
}

TEST(WebInstallerDataFileListTest, QueriesPackageKeysOfTheProductsLocation)
{
    WebInstallerData data(nullptr, nullptr);
    data.downloadLocations = {location(0), location(1)};
    data.fileInfoMaps.resize(2);
    // The names are added out of order on purpose, as the result must not depend on it.
    // "P.pdf.ovpackage" has one part between base name and ending where the others have two;
    // neither it nor the manual adds a format to the expected text.
    for (const char* name : {"P.vst3.win64.ovpackage", "P.aaxnative.win64.ovpackage", "P.vst3.mac64.ovpackage",
                             "P.odd.key.ovpackage", "P.pdf.ovpackage", "P_manual.x.y.ovpackage"})
        offer(data.fileInfoMaps[0], name);
    // Offered at the other location; "au" must not appear among the formats of a product tied to
    // location 0.
    offer(data.fileInfoMaps[1], "P.au.mac64.ovpackage");
    data.products = {product("P", {"P"})};
    // Set by hand in place of updateProductList, so that this test depends on the query alone.
    data.products[0].downloadLocation = &data.downloadLocations[0];

    data.queryAvailablePackages();
    std::string keys;
    for (const PackageFormat& format : data.products[0].packageFormats)
        keys += format.name + " ";
    // File names ascending: aaxnative, odd.key (undefined), vst3.mac64, vst3.win64, then x.y.
    EXPECT_EQ("aaxnative.win64 undefined vst3.mac64 vst3.win64 ", keys);
    EXPECT_EQ(1, data.products[0].winCode);
    EXPECT_EQ(3, data.products[0].macCode);
}
