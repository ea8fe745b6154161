/*
 * Checks that a requirement text of one identifier plus bracketed or single SHA-256 digests is
 * either parsed whole or refused, and that the parsed result then decides about a caller by its
 * executable's digest. The table test runs parse, isValid and allowedDigests on a fresh object per
 * text. The second test changes one caller's digest between calls on the same requirement.
 */
#include "platform/xpc/XPCCodeRequirement.h"

#include <gtest/gtest.h>

#include <string>

static const std::string digestA(64, 'a');
// 63 zeros and a one make 64 characters, the length the parser accepts; "abc" is refused as too
// short.
static const std::string digestB = std::string(63, '0') + "1";

TEST(XPCCodeRequirementTest, ParsesIdentifierAndDigests)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool valid;
        size_t digests;
    };
    const Case cases[] = {
        {"one digest", "identifier \"com.x.app\" and sha256 \"" + digestA + "\"", true, 1},
        {"grouped", "identifier \"com.x.app\" and (sha256 \"" + digestA + "\" or sha256 \"" + digestB + "\")", true, 2},
        {"two without parentheses",
         "identifier \"com.x.app\" and sha256 \"" + digestA + "\" or sha256 \"" + digestB + "\"", false, 0},
        {"short digest", "identifier \"com.x.app\" and sha256 \"abc\"", false, 0},
        {"upper-case digest", "identifier \"com.x.app\" and sha256 \"" + std::string(64, 'A') + "\"", false, 0},
        {"no identifier", "sha256 \"" + digestA + "\"", false, 0},
        {"unterminated", "identifier \"com.x.app and sha256 \"" + digestA, false, 0},
        {"trailing words", "identifier \"com.x.app\" and sha256 \"" + digestA + "\" or anything", false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XPCCodeRequirement requirement;
        EXPECT_EQ(c.valid, requirement.parse(c.text));
        EXPECT_EQ(c.valid, requirement.isValid());
        // A refused text has to leave the list empty, even where it began with a well-formed
        // digest, as in "trailing words".
        EXPECT_EQ(c.digests, requirement.allowedDigests().size());
    }
}

TEST(XPCCodeRequirementTest, AdmitsListedExecutablesOnly)
{
    XPCCodeRequirement requirement;
    ASSERT_TRUE(
        requirement.parse("identifier \"com.x.app\" and (sha256 \"" + digestA + "\" or sha256 \"" + digestB + "\")"));
    XPCCaller caller;
    caller.executableDigest = digestB;
    EXPECT_TRUE(requirement.isSatisfiedBy(caller));
    caller.executableDigest = std::string(64, 'c');
    EXPECT_FALSE(requirement.isSatisfiedBy(caller));
    // An empty digest stands for an executable that could not be hashed, so it must match nothing.
    caller.executableDigest.clear();
    EXPECT_FALSE(requirement.isSatisfiedBy(caller));
    XPCCodeRequirement broken;
    // The result is ignored on purpose: an object whose parse failed has to refuse even a
    // well-formed digest.
    broken.parse("nonsense");
    caller.executableDigest = digestA;
    EXPECT_FALSE(broken.isSatisfiedBy(caller));
}
