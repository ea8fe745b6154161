#include "catalogue/WebInstallerData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string product(const std::string& inner)
{
    return "\t\t<product>" + inner + "</product>\n";
}

const std::string alphaProduct = product(
    "<id>10</id><name>Alpha</name>"
    "<subpluginlist><subplugin><alias>Alpha</alias></subplugin><subplugin><alias>AlphaMono</alias></subplugin></subpluginlist>"
    "<listdescription>An equaliser</listdescription>"
    "<listimage><url>https://img.example/alpha.png</url><hash>0123abcd</hash></listimage>"
    "<hidden>no</hidden><published>yes</published><vendorId>3</vendorId>"
    "<formatlist><format><id>1</id></format><format><id>4</id></format></formatlist>"
    "<icon>QUJD</icon>");

// The counterpart to alphaProduct with the sparse forms: no aliases, no listdescription, an empty
// URL, the hash NULL and flags written as 0 and 1. Its format ids 3 and 5 do not appear in the
// reply's own format list.
const std::string betaProduct =
    product("<id>11</id><name>Beta</name><subpluginlist></subpluginlist>"
            "<listimage><url></url><hash>NULL</hash></listimage>"
            "<hidden>0</hidden><published>1</published><vendorId>3</vendorId>"
            "<formatlist><format><id>3</id></format><format><id>5</id></format></formatlist>"
            "<icon></icon>");

// The middle product has no id on purpose, to show that a bundle passes over such an entry and
// still reads the next one.
const std::string bundleList =
    "\t<bundlelist><bundle><id>20</id><name>Mix Bundle</name><alias>mix</alias>"
    "<listdescription>All</listdescription><listimage>img/mix.png</listimage>"
    "<hidden>no</hidden><published>yes</published><vendorId>3</vendorId>"
    "<productlist><product><id>10</id></product><product></product><product><id>11</id></product></productlist>"
    "<icon></icon></bundle></bundlelist>\n";

std::string reply(const std::string& version, const std::string& products, const std::string& bundles,
                  const std::string& state = "noERR")
{
    return declaration
           + "\n<meta>\n"
             "\t<state>"
           + state
           + "</state>\n"
             "\t<data>\n"
             "\t<error>No error</error>\n"
           + version
           + "\t<urllist>"
             "<url><id>0</id><name>Main</name><host>https://dl.example.com</host><folder>/pkg/</folder></url>"
             "<url><id>1</id><name>Mirror</name><host>http://mirror.example.com</host><folder>/m/</folder></url>"
             "</urllist>\n"
             "\t<productlist>\n"
           + products + "\t</productlist>\n" + bundles
           + "\t<vendorlist><vendor><id>3</id><name>Orvanta</name><icon></icon></vendor></vendorlist>\n"
             "\t<formatlist>"
             "<format><id>1</id><name>VST 3</name><alias>vst3</alias><icon></icon></format>"
             "<format><id>4</id><name>AU</name><alias>au</alias><icon></icon></format>"
             "</formatlist>\n"
             "\t</data>\n"
             "\t<signature>abc</signature>\n"
             "</meta>\n"
             "<!-- trailing -->";
}

std::string fullReply()
{
    return reply("", alphaProduct + betaProduct, bundleList);
}

// Changes the first occurrence only, so the search text must be long enough to hit the intended
// record; vendorId 3, for example, occurs in both products and in the bundle.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // Reports a search text that no longer matches, since the case would otherwise run on an
    // unchanged reply. EXPECT is needed here because ASSERT returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

int parseReply(WebInstallerData& data, const std::string& text)
{
    data.replyText = text;
    return data.parse();
}

} // namespace

TEST(WebInstallerDataParseTest, ReadsEveryRecordOfACompleteReply)
{
    WebInstallerData data(nullptr, nullptr);
    ASSERT_EQ(0, parseReply(data, fullReply()));

    ASSERT_EQ(2u, data.downloadLocations.size());
    EXPECT_EQ(0, data.downloadLocations[0].id);
    EXPECT_STREQ("Main", data.downloadLocations[0].name);
    EXPECT_STREQ("dl.example.com", data.downloadLocations[0].host);
    EXPECT_STREQ("/pkg/", data.downloadLocations[0].folder);
    EXPECT_STREQ("mirror.example.com", data.downloadLocations[1].host);

    ASSERT_EQ(2u, data.products.size());
    const Product& alpha = data.products[0];
    EXPECT_EQ(10, alpha.id);
    EXPECT_STREQ("Alpha", alpha.name);
    EXPECT_STREQ("Alpha", alpha.key);
    // The base names come from the subplugin aliases, in their order.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "AlphaMono"}), alpha.packageBaseNames);
    EXPECT_EQ("An equaliser", alpha.text);
    EXPECT_EQ("https://img.example/alpha.png", alpha.imageUrl);
    EXPECT_EQ("0123abcd", alpha.imageHash);
    EXPECT_FALSE(alpha.hidden);
    EXPECT_TRUE(alpha.published);
    EXPECT_EQ(3, alpha.vendorId);
    EXPECT_EQ((std::vector<int32_t>{1, 4}), alpha.formatIds);

    const Product& beta = data.products[1];
    // With an empty subplugin list the product's name serves as key and as the only base name.
    EXPECT_STREQ("Beta", beta.key);
    EXPECT_EQ((std::vector<std::string>{"Beta"}), beta.packageBaseNames);
    // The literal NULL in the reply counts as no hash.
    EXPECT_TRUE(beta.imageHash.empty());
    EXPECT_TRUE(beta.imageUrl.empty());
    // Ids are kept even though the reply describes only formats 1 and 4, so code that looks up a
    // format by these ids has to expect a miss.
    EXPECT_EQ((std::vector<int32_t>{3, 5}), beta.formatIds);

    ASSERT_EQ(1u, data.bundles.size());
    EXPECT_EQ(20, data.bundles[0].id);
    EXPECT_STREQ("mix", data.bundles[0].key);
    // A leading slash is put in front of the relative path img/mix.png.
    EXPECT_EQ("/img/mix.png", data.bundles[0].imagePath);
    EXPECT_EQ((std::vector<int32_t>{10, 11}), data.bundles[0].productIds);
    // The text is built from the bundle's name; the listdescription "All" from the reply does not
    // show up in it.
    EXPECT_EQ("Select all plugins from Mix Bundle that support all selected formats", data.bundles[0].text);

    ASSERT_EQ(1u, data.vendors.size());
    // The vendor element has no alias, so the key equals the name.
    EXPECT_STREQ("Orvanta", data.vendors[0].key);
    ASSERT_EQ(2u, data.formats.size());
    EXPECT_STREQ("vst3", data.formats[0].key);
    EXPECT_STREQ("AU", data.formats[1].name);
}

TEST(WebInstallerDataParseTest, ResultCodes)
{
    const std::string longName(100, 'x');
    struct Case
    {
        const char* what;
        std::string text;
        int result;
    };
    const Case cases[] = {
        {"no reply", "", 4},
        {"no meta", "<data></data>", 4},
        {"single-quoted declaration", replaced(fullReply(), declaration, "<?xml version='1.0' encoding='UTF-8'?>"), 4},
        {"declaration with another version", replaced(fullReply(), "1.0", "1.1"), 4},
        {"missing data", declaration + "<meta><state>noERR</state><signature>s</signature></meta>", 4},
        {"missing signature", replaced(fullReply(), "<signature>abc</signature>", ""), 4},
        {"missing bundlelist", reply("", alphaProduct, ""), 0},
        {"missing vendorlist",
         replaced(fullReply(), "<vendorlist><vendor><id>3</id><name>Orvanta</name><icon></icon></vendor></vendorlist>",
                  ""),
         4},
        {"blank before vendorlist", replaced(fullReply(), "<vendorlist>", " <vendorlist>"), 4},
        {"foreign element before formatlist",
         replaced(fullReply(), "<formatlist><format><id>1</id><name>VST",
                  "<x></x><formatlist><format><id>1</id><name>VST"),
         4},
        {"product without subpluginlist",
         reply(
             "",
             product(
                 "<id>1</id><name>P</name><listimage><url></url><hash></hash></listimage><hidden>no</hidden><published>no</published><vendorId>1</vendorId><formatlist></formatlist><icon></icon>"),
             ""),
         4},
        {"product without listdescription", reply("", betaProduct, ""), 0},
        {"listimage without hash", replaced(fullReply(), "<hash>0123abcd</hash>", ""), 4},
        {"bundle product without id", reply("", alphaProduct, bundleList), 0},
        {"format of a product without id",
         replaced(fullReply(), "<format><id>3</id></format>", "<format><id>3</id></format><format></format>"), 4},
        {"location without folder", replaced(fullReply(), "<folder>/m/</folder>", ""), 4},
        {"state in other case", reply("", alphaProduct, "", "NOERR"), 5},
        {"mandatory update", reply("<version><number>1.5.0</number><build>24000</build></version>", alphaProduct, ""),
         6},
        {"mandatory update with optional 0",
         reply("<version><number>1.5.0</number><build>1</build><optional>0</optional></version>", alphaProduct, ""), 6},
        {"optional update with an incomplete product",
         reply("<version><number>1.5.0</number><build>1</build><optional>1</optional></version>",
               replaced(alphaProduct, "<icon>QUJD</icon>", ""), ""),
         7},
        {"optional update without signature",
         replaced(reply("<version><optional>1</optional></version>", alphaProduct, ""), "<signature>abc</signature>",
                  ""),
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebInstallerData data(nullptr, nullptr);
        EXPECT_EQ(c.result, parseReply(data, c.text));
    }
}

TEST(WebInstallerDataParseTest, WhatEachResultFills)
{
    {
        SCOPED_TRACE("mandatory update: locations only");
        WebInstallerData data(nullptr, nullptr);
        ASSERT_EQ(6, parseReply(data, reply("<version><number>1.5.0</number><build>24000</build></version>",
                                            alphaProduct, bundleList)));
        EXPECT_EQ("1.5.0", data.latestVersion);
        EXPECT_EQ("24000", data.latestBuild);
        EXPECT_EQ(0, data.latestOptional);
        EXPECT_EQ(2u, data.downloadLocations.size());
        EXPECT_TRUE(data.products.empty());
        EXPECT_TRUE(data.bundles.empty());
        EXPECT_TRUE(data.vendors.empty());
        EXPECT_TRUE(data.formats.empty());
    }
    {
        SCOPED_TRACE("optional update: everything");
        WebInstallerData data(nullptr, nullptr);
        ASSERT_EQ(
            7, parseReply(data, reply("<version><number>2.0</number><build>9</build><optional>1</optional></version>",
                                      alphaProduct, bundleList)));
        EXPECT_EQ(1, data.latestOptional);
        EXPECT_EQ(1u, data.products.size());
        EXPECT_EQ(2u, data.formats.size());
    }
    {
        SCOPED_TRACE("server error: message lines and progress, no records");
        WebInstallerData data(nullptr, nullptr);
        const std::string error = "Login failed: wrong password given";
        ASSERT_EQ(5, parseReply(data, replaced(reply("", alphaProduct, "", "ERR"), "No error", error)));
        EXPECT_EQ("Login failed: wrong", data.messageLine1);
        EXPECT_EQ("password given", data.messageLine2);
        EXPECT_FLOAT_EQ(1.0f, data.progress);
        EXPECT_TRUE(data.downloadLocations.empty());
        EXPECT_TRUE(data.products.empty());
    }
    {
        SCOPED_TRACE("incomplete reply keeps what was read");
        WebInstallerData data(nullptr, nullptr);
        ASSERT_EQ(4, parseReply(data, replaced(fullReply(), "<vendorId>3</vendorId><formatlist><format><id>1",
                                               "<formatlist><format><id>1")));
        ASSERT_EQ(2u, data.products.size());
        EXPECT_EQ(-1, data.products[0].vendorId);
        EXPECT_EQ(2u, data.formats.size());
    }
}

TEST(WebInstallerDataParseTest, FormatIdsStopAtTheFirstFormatWithoutId)
{
    WebInstallerData data(nullptr, nullptr);
    // The empty format is inserted between ids 3 and 5 of the second product.
    ASSERT_EQ(4, parseReply(data, replaced(fullReply(), "<format><id>3</id></format>",
                                           "<format><id>3</id></format><format></format>")));
    ASSERT_EQ(2u, data.products.size());
    // Id 5 is lost because reading the list ends at the entry without an id. A bundle's product
    // list behaves differently and continues after such an entry.
    EXPECT_EQ((std::vector<int32_t>{3}), data.products[1].formatIds);
}

TEST(WebInstallerDataParseTest, DividesTheErrorTextNearItsMiddle)
{
    struct Case
    {
        std::string error;
        std::string first;
        std::string second;
    };
    // Thirty characters with blanks at 6, 9, 14 and 18: divided at 14.
    const Case cases[] = {
        {"abcdef gh abcd efg abcdefghijk", "abcdef gh abcd", "efg abcdefghijk"},
        {"ab cd", "ab", "cd"},
        {"a b c", "a", "b c"},
        {" leading", " leading", ""},
        {"nospace", "nospace", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        WebInstallerData data(nullptr, nullptr);
        // A leftover from an earlier message; rows with an empty second part show that it is
        // cleared.
        data.messageLine2 = "old";
        ASSERT_EQ(5, parseReply(data, replaced(reply("", "", "", "failed"), "No error", c.error)));
        EXPECT_EQ(c.first, data.messageLine1);
        EXPECT_EQ(c.second, data.messageLine2);
    }
}

TEST(WebInstallerDataParseTest, TextsAreCutAndDefaulted)
{
    const std::string longText(3000, 'h');
    std::string text = replaced(fullReply(), "<name>Alpha</name>", "<name>" + std::string(100, 'a') + "</name>");
    text = replaced(text, "<host>https://dl.example.com</host>", "<host>" + longText + "</host>");
    text = replaced(text, "<host>http://mirror.example.com</host>", "<host>HTTPS://m.example</host>");
    text = replaced(text, "<hash>NULL</hash>", "<hash>null</hash>");
    text = replaced(text, "<id>10</id><name>", "<name>");
    text =
        replaced(text, "<hidden>no</hidden><published>yes</published><vendorId>3</vendorId><formatlist><format><id>1",
                 "<formatlist><format><id>1");
    WebInstallerData data(nullptr, nullptr);
    ASSERT_EQ(4, parseReply(data, text));
    ASSERT_EQ(2u, data.products.size());
    EXPECT_EQ(std::string(63, 'a'), data.products[0].name);
    EXPECT_EQ(-1, data.products[0].id);
    EXPECT_TRUE(data.products[0].hidden);
    EXPECT_FALSE(data.products[0].published);
    EXPECT_EQ("null", data.products[1].imageHash);
    EXPECT_EQ(std::string(2047, 'h'), data.downloadLocations[0].host);
    EXPECT_STREQ("HTTPS://m.example", data.downloadLocations[1].host);
}

// The references are replaced one kind after another, in the order of the first row. What an
// earlier kind produces can therefore be picked up by a later one, but not the other way round.
TEST(WebInstallerDataParseTest, DecodesTheTwentyFiveReferencesInOrder)
{
    struct Case
    {
        std::string encoded;
        std::string decoded;
    };
    // "&amp;lt;" first becomes "&lt;" and then "<", as &lt; is handled after &amp;. "&#38;lt;"
    // stops at "&lt;" because &#38; comes later than &lt;. "&amp;amp;" collapses to a single "&",
    // so a new &amp; formed by a replacement is found again. References outside the 25, such as
    // &#60; and &nbsp;, stay as they are.
    const Case cases[] = {
        {"&amp;&apos;&#39;&lt;&gt;&#32;&#33;&#35;&#36;&#37;&#38;&quot;&#40;&#41;&#42;&#43;&#44;&#47;&#58;"
         "&#59;&#61;&#63;&#64;&#91;&#93;",
         "&''<> !#$%&\"()*+,/:;=?@[]"},
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&"},
        {"&#38;amp;", "&amp;"},
        {"&#38;lt;", "&lt;"},
        {"&amp;#64;", "@"},
        {"&#60;&nbsp;", "&#60;&nbsp;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        WebInstallerData data(nullptr, nullptr);
        data.replyText = c.encoded;
        ASSERT_TRUE(data.decodeHTMLSpecialChars());
        EXPECT_EQ(c.decoded, data.replyText);
    }

    WebInstallerData data(nullptr, nullptr);
    // The length is given explicitly because the constructor would otherwise stop at the zero
    // byte. The 13 bytes are 1 + 5 + 1 + 1 + 5, and the result shows that decoding drops the zero
    // byte and all that follows it.
    data.replyText = std::string("a&amp;b\0&amp;", 13);
    ASSERT_TRUE(data.decodeHTMLSpecialChars());
    EXPECT_EQ("a&b", data.replyText);
}

TEST(WebInstallerDataParseTest, AnEncodedClosingMarkEndsTheElementEarly)
{
    WebInstallerData data(nullptr, nullptr);
    // The encoded mark turns into a real closing tag once decoded, so the order of the two calls
    // below matters.
    data.replyText = replaced(fullReply(), "<listdescription>An equaliser</listdescription>",
                              "<listdescription>An &lt;/listdescription&gt;equaliser</listdescription>");
    ASSERT_TRUE(data.decodeHTMLSpecialChars());
    // The description ends at the first closing tag. The remaining "equaliser" and the second
    // closing tag stand where listimage is expected, which makes the reply malformed.
    EXPECT_EQ(4, data.parse());
    ASSERT_FALSE(data.products.empty());
    EXPECT_EQ("An ", data.products[0].text);
}
