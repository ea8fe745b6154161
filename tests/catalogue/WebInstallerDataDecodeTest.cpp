#include "catalogue/WebInstallerData.h"

#include "base/KQWIDataHelper.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace {

const char* const references[][2] = {
    {"&amp;", "&"}, {"&apos;", "'"}, {"&#39;", "'"}, {"&lt;", "<"},  {"&gt;", ">"},    {"&#32;", " "}, {"&#33;", "!"},
    {"&#35;", "#"}, {"&#36;", "$"},  {"&#37;", "%"}, {"&#38;", "&"}, {"&quot;", "\""}, {"&#40;", "("}, {"&#41;", ")"},
    {"&#42;", "*"}, {"&#43;", "+"},  {"&#44;", ","}, {"&#47;", "/"}, {"&#58;", ":"},   {"&#59;", ";"}, {"&#61;", "="},
    {"&#63;", "?"}, {"&#64;", "@"},  {"&#91;", "["}, {"&#93;", "]"},
};

// The decoding rule as written: every reference in turn, each searched again from the start.
std::string decodedByRule(std::string text)
{
    for (const auto& reference : references)
        KQWIDataHelper::replaceAll(text, reference[0], reference[1]);
    return text;
}

std::string decoded(const std::string& text)
{
    WebInstallerData data(nullptr, nullptr);
    data.replyText = text;
    EXPECT_TRUE(data.decodeHTMLSpecialChars());
    return data.replyText;
}

} // namespace

TEST(WebInstallerDataDecodeTest, NestedReferences)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&"},
        {"&#38;amp;", "&amp;"},
        {"&#59&#59;;", ";;"},
        {"a&amp;&amp;b", "a&&b"},
        {"&&amp;amp;;", "&&;"},
        {std::string("x&amp;\0&amp;", 11), "x&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, decoded(c.text));
    }
}

// Texts made of the references' own characters, where replacements create new references.
TEST(WebInstallerDataDecodeTest, OnePassEqualsTheRepeatedSearch)
{
    const char* const pieces[] = {"&",     "amp;",  "&amp;", "#38;", "&#38;", "#59;",  "&#59", "&#59;", ";",
                                  "lt;",   "&#",    "3",     "8",    "5",     "9",     "a",    "amp",   "#",
                                  "quot;", "&#35;", "x",     "4",    "0",     "&#40;", "gt;"};
    std::mt19937 random(8);
    WebInstallerData data(nullptr, nullptr);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const size_t count = random() % 12;
        for (size_t i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        data.replyText = text;
        ASSERT_TRUE(data.decodeHTMLSpecialChars());
        ASSERT_EQ(decodedByRule(text), data.replyText) << text;
    }
}
