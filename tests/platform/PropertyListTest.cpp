/*
 * Feeds the parser empty, cut-off and wrongly typed input, expecting refusal and empty lookups;
 * one list serves every round.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

TEST(PropertyListTest, RefusesMalformedData)
{
    PropertyList list;
    for (const char* data : {"", "<plist><dict><key>a</key>", "bplist00\xff\xff", "<plist><array/></plist>"}) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(list.parse(data));
        EXPECT_EQ("", list.getString({"a"}));
    }
}
