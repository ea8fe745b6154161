/*
 * Checks a small reader that consumes XML-like text from the front, one element at a time, and the
 * node that receives each value. Text is cleaned once when it is handed over, and after that each
 * successful read removes the element from the start of what remains. Tables of cases pin the
 * single rules. Two randomized tests then compare the reader with plain reference versions of the
 * same rules, written with simple searches.
 */
#include "catalogue/KQXMLNode.h"
#include "catalogue/KQXMLSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>

namespace {

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Takes its text by value because the constructor edits the string it is given; callers can pass
// literals and table entries without having them changed.
KQXMLSection outer(std::string text)
{
    return KQXMLSection(text, "\t\n\r", header);
}

} // namespace

// The order of the steps shows in the rows where stripping completes a marker. "<!\t-- c -->z"
// holds no comment while comments are searched for, and the one that appears once the tab is gone
// stays. The header broken by a line feed survives in the same way.
TEST(KQXMLSectionTest, CleansHeaderThenCommentsThenStrips)
{
    struct Case
    {
        const char* what;
        std::string input;
        std::string cleaned;
    };
    // In "<!-->x" the closer may overlap the opener: it is found at 2, inside the opener at 0, so
    // five characters go and "x" is left.
    const Case cases[] = {
        {"header removed once", header + "\n<a>1</a>" + header, "<a>1</a>" + header},
        {"single-quoted declaration stays", "<?xml version='1.0' encoding='UTF-8'?><a>1</a>",
         "<?xml version='1.0' encoding='UTF-8'?><a>1</a>"},
        {"header broken by a line feed stays", "<?xml version=\"1.0\"\n encoding=\"UTF-8\"?><a/>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
        {"two comments", "<!-- x --><a><!--y-->1</a>", "<a>1</a>"},
        {"unterminated comment stays", "<a>1</a><!-- open", "<a>1</a><!-- open"},
        {"opener with greater-than is a whole comment", "<!-->x", "x"},
        {"stray closer before the opener stays", "--><!-- c -->y", "-->y"},
        {"comment broken by a tab is not a comment", "<!\t-- c -->z", "<!-- c -->z"},
        {"tab, line feed and carriage return stripped, blanks kept", "<a>x\ty\nz\r w</a>", "<a>xyz w</a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.cleaned, outer(c.input).getText());
    }
}

TEST(KQXMLSectionTest, ConstructorRemovesHeaderAndCommentsFromTheGivenText)
{
    std::string text = header + "<a>\t1<!--c--></a>";
    KQXMLSection section(text, "\t", header);
    // The caller's string loses the header and the comment but keeps its tab; the strip characters
    // are removed only from the section's own text.
    EXPECT_EQ("<a>\t1</a>", text);
    EXPECT_EQ("<a>1</a>", section.getText());
}

TEST(KQXMLSectionTest, ReadsElementsStrictlyInOrder)
{
    KQXMLSection section = outer("<a>1</a><b>2</b>");
    KQXMLNode node;
    // A value set beforehand shows that a failed read leaves the node alone.
    node.setValue("before");
    // "b" exists but "a" stands first, so the read fails and consumes nothing; elements are not
    // searched for further on.
    EXPECT_FALSE(section.getSection("b", &node));
    EXPECT_EQ("<a>1</a><b>2</b>", section.getText());
    EXPECT_STREQ("before", node.getString());
    ASSERT_TRUE(section.getSection("a", &node));
    EXPECT_STREQ("1", node.getString());
    ASSERT_TRUE(section.getSection("b", &node));
    EXPECT_STREQ("2", node.getString());
    EXPECT_TRUE(section.isEmpty());
}

TEST(KQXMLSectionTest, FindsOnlyTheElementStandingFirst)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* tag;
        bool found;
        std::string value;
        std::string rest;
        // Defaults to true, so only the row that passes a null node has to name it.
        bool withNode = true;
    };
    // Marks are compared as literal text, so an attribute or a leading blank prevents a match.
    // Nesting is not counted: in "<a><a>x</a></a>" the first "</a>" ends the element, giving the
    // value "<a>x" and leaving "</a>" behind.
    const Case cases[] = {
        {"empty element", "<a></a>", "a", true, "", ""},
        {"blank before the element", " <a>1</a>", "a", false, "", " <a>1</a>"},
        {"attribute", "<a x=\"1\">1</a>", "a", false, "", "<a x=\"1\">1</a>"},
        {"no closing mark", "<a>1", "a", false, "", "<a>1"},
        {"case-sensitive", "<A>1</A>", "a", false, "", "<A>1</A>"},
        {"nested same name ends at the first closing mark", "<a><a>x</a></a>", "a", true, "<a>x", "</a>"},
        {"null node consumes", "<a>1</a><b/>", "a", true, "", "<b/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQXMLSection section = outer(c.text);
        KQXMLNode node;
        EXPECT_EQ(c.found, section.getSection(c.tag, c.withNode ? &node : nullptr));
        EXPECT_EQ(c.value, node.getString());
        EXPECT_EQ(c.rest, section.getText());
    }
}

TEST(KQXMLSectionTest, RepeatedElementsAndInnerSections)
{
    KQXMLSection list = outer("<list><item><id>1</id></item><item><id>2</id></item></list>");
    KQXMLNode node;
    ASSERT_TRUE(list.getSection("list", &node));
    KQXMLSection items(node, "\n", header);
    std::string ids;
    KQXMLNode item;
    // Each success removes one item from the front, so the loop ends when no item stands first any
    // more.
    while (items.getSection("item", &item)) {
        KQXMLSection inner(item, "\n", header);
        KQXMLNode id;
        ASSERT_TRUE(inner.getSection("id", &id));
        ids += id.getString();
    }
    EXPECT_EQ("12", ids);

    // Refilling the same object with a node's value, as a caller descending in place does.
    KQXMLSection reused = outer("<meta><state>ok</state></meta>");
    ASSERT_TRUE(reused.getSection("meta", &node));
    // A string of its own, so refilling the node in the next read cannot touch it.
    std::string value(node.getString());
    reused.setText(value, "\n", header);
    ASSERT_TRUE(reused.getSection("state", &node));
    EXPECT_STREQ("ok", node.getString());
}

TEST(KQXMLSectionTest, CopiesAnotherReaderUpToItsFirstNul)
{
    // 8 characters, a NUL and 8 more make 17. The length is needed because a plain literal would
    // stop at the NUL.
    std::string text("<a>1</a>\0<b>2</b>", 17);
    KQXMLSection source(text, "", "");
    KQXMLSection copy(source, "", "");
    EXPECT_EQ("<a>1</a>", copy.getText());
    // The source itself keeps everything behind the NUL; only a copy made from it is shortened.
    EXPECT_EQ(17u, source.getText().size());
    KQXMLNode node;
    ASSERT_TRUE(source.getSection("a", &node));
    KQXMLSection assigned = outer("<x/>");
    // Reading "a" left the NUL at the front of the source, so the assignment takes over an empty
    // text and the old "<x/>" is gone.
    assigned.assign(source, "", "");
    EXPECT_EQ("", assigned.getText());
}

TEST(KQXMLNodeTest, TypedGetters)
{
    struct Case
    {
        const char* value;
        int asInt;
        double asDouble;
        bool asBool;
    };
    // Numbers are read as far as they go: "2.5e2x" is 2 as an integer and 250 as a double.
    // Integers out of range stop at the nearest limit, while "0x10" and "inf" give 0, unlike with
    // strtod. Only the exact spellings 1, true, TRUE, yes and YES are true, so " 1" is false
    // although its integer is 1.
    const Case cases[] = {
        {"", 0, NAN, false},
        {"42abc", 42, 42.0, false},
        {"abc", 0, 0.0, false},
        {"-7", -7, -7.0, false},
        {"  +3", 3, 3.0, false},
        {"1", 1, 1.0, true},
        {"0", 0, 0.0, false},
        {" 1", 1, 1.0, false},
        {"true", 0, 0.0, true},
        {"TRUE", 0, 0.0, true},
        {"yes", 0, 0.0, true},
        {"YES", 0, 0.0, true},
        {"True", 0, 0.0, false},
        {"Yes", 0, 0.0, false},
        {"2.5e2x", 2, 250.0, false},
        {".5", 0, 0.5, false},
        {"1e", 1, 1.0, false},
        {"0x10", 0, 0.0, false},
        {"inf", 0, 0.0, false},
        {"99999999999", 2147483647, 99999999999.0, false},
        {"-99999999999", -2147483647 - 1, -99999999999.0, false},
        {"1e999", 1, HUGE_VAL, false},
        {"1e-999", 1, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KQXMLNode node;
        node.setValue(c.value);
        EXPECT_EQ(c.asInt, node.getInt());
        // NaN is unequal even to itself, so the empty value needs its own check.
        if (std::isnan(c.asDouble))
            EXPECT_TRUE(std::isnan(node.getDouble()));
        else
            EXPECT_DOUBLE_EQ(c.asDouble, node.getDouble());
        EXPECT_EQ(c.asBool, node.getBool());
        EXPECT_EQ(*c.value == '\0', node.isEmpty());
    }
}

// Comments removed one at a time, each search from the start, against the reader's one pass.
TEST(KQXMLSectionTest, CommentsRemovedAsByRepeatedSearch)
{
    // Searching from the start each time also catches comments that a removal creates:
    // "<!<!--x-->--y-->" becomes "<!--y-->" and then nothing. Each turn shortens the text or
    // returns, so the loop ends.
    const auto byRule = [](std::string text) {
        for (;;) {
            const size_t open = text.find("<!--");
            if (open == std::string::npos)
                return text;
            const size_t close = text.find("-->", open);
            if (close == std::string::npos)
                return text;
            text.erase(open, close + 3 - open);
        }
    };
    // Includes parts of markers, so that openers and closers also arise across the joints between
    // pieces.
    const char* const pieces[] = {"<!--", "-->", "<!", "--", "-", ">", "<", "!", "x", "<!-->", "<!--->", "a-"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const size_t count = random() % 12;
        for (size_t i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        std::string cleaned = text;
        // The constructor cleans the string in place, and it is this string, not the section's
        // text, that is compared below.
        KQXMLSection section(cleaned, "", "");
        ASSERT_EQ(byRule(text), cleaned) << text;
    }
}

// Random fragments cleaned and read as the rules say, with plain searches from the start: the
// header's first occurrence, comments, the strip characters, then elements in order.
TEST(KQXMLSectionTest, ReadsAsThePlainRules)
{
    const auto cleanedByRule = [](std::string text, const std::string& strip) {
        const size_t at = text.find(header);
        if (at != std::string::npos)
            text.erase(at, header.size());
        for (;;) {
            const size_t open = text.find("<!--");
            // Without an opener, close becomes npos as well, so one test covers both ways of being
            // finished.
            const size_t close = open == std::string::npos ? open : text.find("-->", open);
            if (close == std::string::npos)
                break;
            text.erase(open, close + 3 - open);
        }
        // Stripping comes last, so a header or comment that only forms here is kept.
        std::string kept;
        for (const char c : text) {
            if (strip.find(c) == std::string::npos)
                kept += c;
        }
        return kept;
    };
    const char* const pieces[] = {"<a>", "</a>", "<b>", "</b>", "<ab>",  "</ab>", "</a", "<",  "/",  ">",   "x", " ",
                                  "\n",  "\t",   "\r",  "<?",   "<?xml", "<!--",  "-->", "</", "<>", "</>", "a", "?"};
    // The empty tag stands for the marks "<>" and "</>", and "ab" begins like "a", which a
    // comparison of the name's start alone would confuse.
    const char* const tags[] = {"a", "b", "ab", ""};
    // The last set removes tag letters and the slash: "<ab>" turns into "<>", and since no closing
    // mark can survive, every read in such a round must fail.
    const char* const strips[] = {"\t\n\r", "\n", "", "ab\n\t/"};
    std::mt19937 random(5);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const size_t count = random() % 14;
        // About one piece in thirty is a whole header, so a text can hold several, of which only
        // the first may go.
        for (size_t i = 0; i < count; ++i)
            text += random() % 30 == 0 ? header : std::string(pieces[random() % std::size(pieces)]);
        const std::string strip = strips[random() % std::size(strips)];
        SCOPED_TRACE("text \"" + text + "\" strip \"" + strip + "\"");

        std::string rest = cleanedByRule(text, strip);
        std::string scratch = text;
        KQXMLSection section(scratch, strip, header);
        ASSERT_EQ(rest, section.getText());
        for (int read = 0; read < 4; ++read) {
            const std::string tag = tags[random() % std::size(tags)];
            const std::string opening = "<" + tag + ">";
            const std::string closing = "</" + tag + ">";
            // An element counts only if its opening mark is at position 0 and a closing mark
            // follows somewhere. The closing mark cannot be found inside the opening one, because
            // none of the tags contains a slash.
            const size_t close = rest.compare(0, opening.size(), opening) == 0 ? rest.find(closing) : std::string::npos;
            KQXMLNode node;
            node.setValue("kept");
            ASSERT_EQ(close != std::string::npos, section.getSection(tag, &node)) << tag;
            if (close == std::string::npos) {
                EXPECT_STREQ("kept", node.getString());
                continue;
            }
            // For "<a></a>" close equals the opening's length of 3, and the value is empty.
            EXPECT_EQ(close > opening.size() ? rest.substr(opening.size(), close - opening.size()) : "",
                      node.getString());
            // The reference text is consumed in step with the section, so later reads of the round
            // start from the same place.
            rest.erase(0, close + closing.size());
            ASSERT_EQ(rest, section.getText());
        }
    }
}
