// The display text of tag values of every class, with the examples and edge cases of texts,
// rationals and floats.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "metadata/float_text.hpp"
#include "metadata/tag_value_decoding.hpp"
#include "metadata/tag_value_text.hpp"
#include "support/exif_builder.hpp"

namespace photocap::testing {
namespace {

using namespace std::literals;

// Builds a value through the real decoder, so a case covers decoding and text together. The bytes
// must be in little-endian order, and count is the number of items, not of bytes: the rational
// 28/10 is count 1 with eight bytes.
metadata::TagValue stored(std::uint16_t type, std::uint32_t count, Bytes littleEndian) {
    return metadata::decodeTagValue(0x9286, type, count, littleEndian, metadata::ByteOrder::littleEndian);
}

Bytes le16(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    // The casts keep the low eight bits, low byte first: 0xFFFB becomes FB FF, which the signed
    // type 8 reads as -5.
    for (auto v : values) out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    return out;
}

Bytes le32(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (auto v : values) out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    return out;
}

Bytes le64(std::initializer_list<double> values) {
    Bytes out;
    for (double d : values) {
        // The bytes are shifted out of an integer, so their order does not depend on the byte
        // order of the host.
        const auto bits = std::bit_cast<std::uint64_t>(d);
        for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(bits >> (8 * i)));
    }
    return out;
}

Bytes le32f(std::initializer_list<float> values) {
    Bytes out;
    for (float f : values) {
        const auto more = le32({std::bit_cast<std::uint32_t>(f)});
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// One row for the suites below. The name also becomes part of the test's name, so it must be
// unique within its suite and hold only letters, digits and underscores.
struct TextCase {
    const char* name;
    metadata::TagValue value;
    std::string_view text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TagValueText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TagValueText, ShowsTheValueAsStored) { EXPECT_EQ(metadata::tagValueText(GetParam().value), GetParam().text); }

// A single number stands bare and several stand in brackets, while texts and rationals are quoted.
// Rationals are not reduced, so 28 over 10 stays "28/10" and 4 over 1 keeps its denominator. For
// type 10 the bytes of 0xFFFFFFFF are the signed number -1.
INSTANTIATE_TEST_SUITE_P(
    Examples, TagValueText,
    ::testing::Values(
        TextCase{"Make", stored(2, 5, bytesOf("ACME\0"sv)), R"("ACME")"},
        TextCase{"Model", stored(2, 9, bytesOf("ACME C10\0"sv)), R"("ACME C10")"},
        TextCase{"FNumber", stored(5, 1, le32({28, 10})), R"("28/10")"},
        TextCase{"FNumberWhole", stored(5, 1, le32({4, 1})), R"("4/1")"},
        TextCase{"Focal", stored(3, 1, le16({50})), "50"},
        TextCase{"IsoPair", stored(3, 2, le16({100, 100})), "[100,100]"},
        TextCase{"RationalPair", stored(5, 2, le32({1, 2, 0, 0})), R"(["1/2","0/0"])"},
        TextCase{"NegativeRational", stored(10, 1, le32({0xFFFFFFFF, 3})), R"("-1/3")"},
        TextCase{"NegativeShort", stored(8, 1, le16({0xFFFB})), "-5"},
        TextCase{"LargestLong", stored(4, 1, le32({4294967295})), "4294967295"},
        TextCase{"Bytes", stored(1, 3, {1, 2, 3}), "[1,2,3]"},
        TextCase{"UndefinedText", stored(7, 4, bytesOf("0230")), R"("0230")"},
        TextCase{"UndefinedControls", stored(7, 4, {1, 2, 3, 0}), R"("")"},
        TextCase{"Float", stored(11, 1, le32f({0.5f})), "0.5"},
        TextCase{"DoublePair", stored(12, 2, le64({0.00001, -2})), "[1e-05,-2]"}),
    [](const auto& info) { return info.param.name; });

// Zeros and control characters are dropped byte by byte wherever they stand, and what is then no
// longer UTF-8 goes too. In E2 82 AC the byte 82 falls in the control range, the remaining E2 AC
// is no valid sequence, and the text comes out empty; C3 A9 has no such byte and stays. Quotes and
// backslashes are copied without an escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, TagValueText,
    ::testing::Values(
        TextCase{"NoTerminator", stored(2, 4, bytesOf("ACME")), R"("ACME")"},
        TextCase{"OnlyTerminator", stored(2, 1, {0}), R"("")"},
        TextCase{"InnerZeroDropped", stored(2, 5, bytesOf("AB\0CD"sv)), R"("ABCD")"},
        TextCase{"ControlsDroppedSpacesKept", stored(2, 9, bytesOf("A\tB\nC\r  \0"sv)), R"("ABC  ")"},
        TextCase{"Utf8Kept", stored(2, 6, bytesOf("Caf\xC3\xA9\0"sv)), "\"Caf\xC3\xA9\""},
        TextCase{"Utf8BrokenByDroppedA0", stored(2, 3, bytesOf("\xC3\xA0\0"sv)), R"("")"},
        TextCase{"Utf8BrokenEuro", stored(2, 4, bytesOf("\xE2\x82\xAC\0"sv)), R"("")"},
        TextCase{"SoftHyphenDropped", stored(2, 3, {'a', 0xAD, 'b'}), R"("ab")"},
        TextCase{"DelAndC1Dropped", stored(2, 4, {'a', 0x7F, 0x85, 'b'}), R"("ab")"},
        TextCase{"Latin1ByteAlone", stored(2, 2, {0xE9, 0}), R"("")"},
        TextCase{"QuoteAndBackslashCopied", stored(2, 5, bytesOf("a\"\\b\0"sv)), "\"a\"\\b\""},
        TextCase{"BracketsInTextStay", stored(2, 4, bytesOf("[x]\0"sv)), R"("[x]")"}),
    [](const auto& info) { return info.param.name; });

// A zero denominator is only text here, as nothing is divided. A float is widened to double before
// its digits are chosen, so 0.1f shows as 0.10000000149011612 and not as 0.1. The signs of zero
// and infinity are kept.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TagValueText,
    ::testing::Values(
        TextCase{"ZeroDenominator", stored(5, 1, le32({5, 0})), R"("5/0")"},
        TextCase{"ZeroOverZero", stored(5, 1, le32({0, 0})), R"("0/0")"},
        TextCase{"LargestRational", stored(5, 1, le32({4294967295, 1})), R"("4294967295/1")"},
        TextCase{"SmallestSignedRational", stored(10, 1, le32({0x80000000, 1})), R"("-2147483648/1")"},
        TextCase{"SingleSeven", stored(3, 1, le16({7})), "7"},
        TextCase{"TwoSevens", stored(3, 2, le16({7, 7})), "[7,7]"},
        TextCase{"SignedBytes", stored(6, 2, {0xFF, 0x80}), "[-1,-128]"},
        TextCase{"SmallestSlong", stored(9, 1, le32({0x80000000})), "-2147483648"},
        TextCase{"FloatTenth", stored(11, 1, le32f({0.1f})), "0.10000000149011612"},
        TextCase{"DoubleHundredThousand", stored(12, 1, le64({100000})), "100000"},
        TextCase{"DoubleMillion", stored(12, 1, le64({1000000})), "1e+06"},
        TextCase{"NegativeZero", stored(12, 1, le64({-0.0})), "-0"},
        TextCase{"PlusInfinity", stored(12, 1, le64({INFINITY})), "+Inf"},
        TextCase{"FloatList", stored(11, 3, le32f({NAN, -INFINITY, 2.5f})), "[NaN,-Inf,2.5]"}),
    [](const auto& info) { return info.param.name; });

TEST(FloatText, ShortestDigitsWithTheExponentRule) {
    // The exponent form is used from 1e+06 upwards and below 0.0001, judged by size and not by the
    // number of digits: 999999.9 has seven digits and stays plain, while 1234567 becomes
    // 1.234567e+06. The exponent has at least two digits, as in 1e-05, and NaN loses its sign.
    const struct {
        double value;
        std::string_view text;
    } cases[] = {
        {0.0, "0"},
        {2.5, "2.5"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1e-05"},
        {0.000015, "1.5e-05"},
        {123456, "123456"},
        {123456.7, "123456.7"},
        {999999.9, "999999.9"},
        {1234567, "1.234567e+06"},
        {-1e21, "-1e+21"},
        {1e100, "1e+100"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(metadata::floatText(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace photocap::testing
