// The checked reader every parser reads outside input through: fields that lie at the very end of
// the bytes read, fields that reach one byte past it read as 0, whatever the offset.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "byte_view.hpp"

namespace photocap {
namespace {

// The tests read one array of eight bytes, each holding its index plus one, so a value read shows
// where it came from. A ByteView is given an offset with each call and answers an out-of-range one
// with 0, false or an empty or shortened view. A ByteCursor carries its offset from read to read
// and remembers a failure, so in its test the order of the calls matters.
constexpr std::array<std::uint8_t, 8> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
// Two below 2^64: adding a field size of 2 or 4 wraps to 0 or 2, which a plain offset + size <= 8
// check would accept.
constexpr std::uint64_t farOffset = std::numeric_limits<std::uint64_t>::max() - 1;

TEST(ByteView, ReadsFieldsInBothByteOrdersUpToTheLastByteAndNoFurther) {
    const ByteView view(bytes);
    struct Case {
        std::uint64_t offset;
        std::uint16_t big16, little16;
        std::uint32_t big32, little32;
    };
    const Case cases[] = {
        {0, 0x0102, 0x0201, 0x01020304, 0x04030201},
        {4, 0x0506, 0x0605, 0x05060708, 0x08070605},  // the 32-bit field ends on the last byte
        {5, 0x0607, 0x0706, 0, 0},                     // one byte short of 32 bits
        {6, 0x0708, 0x0807, 0, 0},
        {7, 0, 0, 0, 0},
        {8, 0, 0, 0, 0},
        {farOffset, 0, 0, 0, 0},  // offset + size would wrap around
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view.u16(c.offset), c.big16) << c.offset;
        EXPECT_EQ(view.u16(c.offset, ByteOrder::littleEndian), c.little16) << c.offset;
        EXPECT_EQ(view.u32(c.offset), c.big32) << c.offset;
        EXPECT_EQ(view.u32(c.offset, ByteOrder::littleEndian), c.little32) << c.offset;
    }
    EXPECT_EQ(view.u64(0, ByteOrder::bigEndian), 0x0102030405060708u);
    EXPECT_EQ(view.u64(0, ByteOrder::littleEndian), 0x0807060504030201u);
    EXPECT_EQ(view.u64(1, ByteOrder::bigEndian), 0u);
    EXPECT_EQ(view.u8(7), 0x08);
    EXPECT_EQ(view.u8(8), 0);
    EXPECT_EQ(view.i16(6), 0x0708);
    // 0xFFFE is 65534 unsigned and 65534 - 65536 = -2 as a signed 16-bit value. The temporary
    // array lives until the end of the full expression, so the view may read it here.
    EXPECT_EQ(ByteView(std::array<std::uint8_t, 2>{0xFF, 0xFE}).i16(0), -2);
}

TEST(ByteView, SubViewsAndTextMatchesStayInsideTheBytes) {
    const ByteView view(bytes);
    // A length that runs past the end is cut to what is left: 8 - 6 = 2 bytes.
    EXPECT_EQ(view.sub(6, 10).size(), 2u);
    EXPECT_EQ(view.sub(6, 10).u16(0), 0x0708);
    EXPECT_TRUE(view.sub(8, 1).empty());
    EXPECT_TRUE(view.sub(farOffset, 4).empty());
    EXPECT_EQ(view.sub(2, farOffset).size(), 6u);

    EXPECT_TRUE(view.contains(0, 8));
    // An empty range at the very end still lies inside.
    EXPECT_TRUE(view.contains(8, 0));
    EXPECT_FALSE(view.contains(1, 8));
    EXPECT_FALSE(view.contains(farOffset, 2));

    const std::array<std::uint8_t, 5> jfif{'J', 'F', 'I', 'F', 0};
    // The length 5 is given because a string_view made from the literal alone would stop before
    // the NUL.
    EXPECT_TRUE(ByteView(jfif).holds(0, std::string_view("JFIF\0", 5)));
    EXPECT_TRUE(ByteView(jfif).holds(1, "FIF"));
    EXPECT_FALSE(ByteView(jfif).holds(2, std::string_view("IF\0x", 4))) << "one byte past the end";
    EXPECT_FALSE(ByteView(jfif).holds(farOffset, "J"));
}

TEST(ByteCursor, AReadPastTheEndStopsTheCursorWhereItWas) {
    ByteCursor cursor(ByteView(bytes), 5);
    EXPECT_EQ(cursor.u16(), 0x0607);
    EXPECT_TRUE(cursor.ok());
    EXPECT_EQ(cursor.u16(), 0) << "one byte is left, a 16-bit field needs two";
    EXPECT_FALSE(cursor.ok());
    EXPECT_EQ(cursor.offset(), 7u);
    EXPECT_EQ(cursor.u8(), 0) << "the failure sticks, although a byte is left";
    EXPECT_TRUE(cursor.bytes(1).empty());
    EXPECT_EQ(cursor.offset(), 7u);

    ByteCursor taking{ByteView(bytes)};
    const ByteView first = taking.bytes(3);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first.u8(2), 0x03);
    taking.skip(5);
    // 3 bytes taken and 5 skipped end exactly at 8, which is no failure.
    EXPECT_TRUE(taking.ok());
    EXPECT_EQ(taking.offset(), 8u);
    taking.skip(farOffset);
    EXPECT_FALSE(taking.ok());
}

}  // namespace
}  // namespace photocap
