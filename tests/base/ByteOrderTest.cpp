// SPDX-License-Identifier: GPL-3.0-or-later
// The byte cursor never reads past the delivered bytes.
#include "ByteOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vlk {

TEST(ByteCursor, ReadsFieldsInBothByteOrdersAndZeroFillsPastTheEnd) {
    const std::vector<uint8_t> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    ByteCursor in(bytes);
    EXPECT_EQ(in.Le16(), 0x0201);
    EXPECT_EQ(in.Be32(), 0x03040506u);
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(in.Le32(), 0u);  // only one byte left: nothing of it is used
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.Remaining(), 0u);
}

}  // namespace vlk
