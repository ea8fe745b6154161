/*
 * Checks that a list of typed values survives encoding and decoding under a signature with one
 * letter per value, and how each direction treats a mismatch. Encoding refuses values that do not
 * fit the signature, while decoding returns true even for garbage and fills in defaults.
 */
#include "platform/xpc/XPCWireInternal.h"

#include <gtest/gtest.h>

TEST(XPCWireTest, ValuesRoundTrip)
{
    XPCError error;
    error.domain = "com.orvanta.ov-installationhelper";
    error.code = -1;
    error.userInfo[NSLocalizedDescriptionKey] = "Title";
    error.userInfo[NSLocalizedFailureReasonErrorKey] = "Detail";
    const std::vector<XPCValue> values = {std::string("path"), int64_t{-5}, std::vector<uint8_t>{1, 2, 3}, error,
                                          XPCError{}};
    std::vector<uint8_t> serialised;
    // The letters follow the order of the values: s string, x 64-bit integer, y bytes, e error.
    // The last e carries a default-constructed error, which has to come back as nil.
    ASSERT_TRUE(xpcEncode(values, "sxyee", serialised));
    std::vector<XPCValue> decoded;
    ASSERT_TRUE(xpcDecode(serialised, "sxyee", decoded));
    ASSERT_EQ(5u, decoded.size());
    EXPECT_EQ("path", std::get<std::string>(decoded[0]));
    EXPECT_EQ(-5, std::get<int64_t>(decoded[1]));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), std::get<std::vector<uint8_t>>(decoded[2]));
    EXPECT_EQ("Detail", std::get<XPCError>(decoded[3]).userInfo.at(NSLocalizedFailureReasonErrorKey));
    EXPECT_EQ(-1, std::get<XPCError>(decoded[3]).code);
    EXPECT_TRUE(std::get<XPCError>(decoded[4]).isNil());
}

TEST(XPCWireTest, RefusesWhatDoesNotMatch)
{
    std::vector<uint8_t> serialised;
    EXPECT_FALSE(xpcEncode({std::string("a")}, "x", serialised));
    // One value for two letters: the counts must agree as well as the types.
    EXPECT_FALSE(xpcEncode({std::string("a")}, "ss", serialised));
    // The bytes 0xff and 0xfe never occur in UTF-8, so this string is refused although its type
    // fits.
    EXPECT_FALSE(xpcEncode({std::string("\xff\xfe")}, "s", serialised));
    EXPECT_FALSE(xpcEncode({std::string("a")}, "q", serialised));
    // Garbage decodes to the type's defaults, never past the data.
    std::vector<XPCValue> decoded;
    const std::vector<uint8_t> garbage = {0xff, 0x00, 0x13, 0x37, 0x01};
    EXPECT_TRUE(xpcDecode(garbage, "ssxxssy", decoded));
    // Five bytes cannot hold seven values, yet one value per letter is returned, so the caller may
    // index by signature position.
    EXPECT_EQ(7u, decoded.size());
}
