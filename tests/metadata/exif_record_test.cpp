// Which directory feeds which field name, which entry wins, what a tag value holds, and lookups.

#include <gtest/gtest.h>

#include <cmath>

#include "support/exif_checks.hpp"

namespace photocap::testing {
namespace {

using metadata::ByteOrder;
using metadata::Rational;
using metadata::ValueClass;

// Directories are applied in turn and a later value replaces an earlier one of the same name: the
// Exif sub-directory's Model beats IFD0's, and within IFD0 the second Make beats the first.
TEST(FieldLoading, LaterEntriesWin) {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::model, "IFD0 model").ascii(tiffTag::make, "first").ascii(tiffTag::make, "second");
    tiff.exif().ascii(tiffTag::model, "Exif model");
    const auto record = decodeBytes(tiff.build());
    EXPECT_EQ(fieldText(record, "Model"), "\"Exif model\"");
    EXPECT_EQ(fieldText(record, "Make"), "\"second\"");
}

TEST(FieldLoading, EachDirectoryNamesOnlyItsOwnTags) {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::make, "ACME").shorts(0x0201, {1}).shorts(0xC000, {1});
    // Of these three only 0x0202 gets a name, so a thumbnail's DateTime or Model never stands in
    // for the main image's.
    tiff.ifd1().ascii(tiffTag::dateTime, "2021:05:22 14:03:11").ascii(tiffTag::model, "thumb").longs(0x0202, {99});
    tiff.exif().shorts(0x0002, {4});
    // The number 0x0001 names GPSLatitudeRef here and InteroperabilityIndex in the directory
    // below. Make has no name in this one, so it cannot replace ACME.
    tiff.gps().ascii(0x0001, "N").ascii(tiffTag::make, "gps make").ascii(0x001E, "x");
    tiff.interoperability().ascii(0x0001, "R98").ascii(tiffTag::model, "interop model").ascii(0x0002, "x");
    const auto record = decodeBytes(tiff.build());
    ASSERT_TRUE(record.has_value()) << failureText(record);

    std::vector<std::string> names;
    for (const auto& [name, value] : record->fields()) names.push_back(name);
    // 0x0201 in IFD0, 0xC000 anywhere, 0x0002 in the Exif sub-directory have no name there.
    const std::vector<std::string> expected{
        "ExifIFDPointer",   "GPSDifferential", "GPSInfoIFDPointer",          "GPSLatitudeRef",
        "InteroperabilityIFDPointer", "InteroperabilityIndex", "Make", "ThumbJPEGInterchangeFormatLength",
    };
    // The list is compared as a whole, so an extra name fails as well as a missing one, and its
    // order relies on fields() running in name order. The three pointers appear because they are
    // entries like others; the builder adds them for the sub-directories used.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(fieldText(record, "Make"), "\"ACME\"");
    EXPECT_EQ(fieldText(record, "InteroperabilityIndex"), "\"R98\"");
}

TEST(FieldLoading, InteroperabilityPointerMayComeFromIfd0) {
    TiffBuilder probe;
    // A placeholder: the pointer is a single LONG, held inside its entry, so the real offset put
    // in later moves nothing. The two builders must otherwise stay alike, or the offset taken from
    // the probe misses the GPS directory.
    probe.ifd0().longs(tiffTag::interoperabilityPointer, {0});
    probe.gps().ascii(0x0001, "N");
    const std::uint32_t target = probe.offsetOfGps();
    // The GPS sub-directory read a second time, as Interoperability: only its 0x0001 is named.
    TiffBuilder tiff;
    tiff.ifd0().longs(tiffTag::interoperabilityPointer, {target});
    tiff.gps().ascii(0x0001, "N");
    const auto record = decodeBytes(tiff.build());
    EXPECT_EQ(fieldText(record, "InteroperabilityIndex"), "\"N\"");
    EXPECT_EQ(fieldText(record, "GPSLatitudeRef"), "\"N\"");
}

TEST(Lookup, NamesMatchExactlyAndAbsentOnesAreQuoted) {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::model, "C10");
    const auto record = decodeBytes(tiff.build());
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->lookup("Model").has_value());
    const struct {
        std::string_view name;
        std::string_view text;
    } absent[] = {
        {"model", R"(exif: tag "model" is not present)"},
        {"Model ", R"(exif: tag "Model " is not present)"},
        {"Mod", R"(exif: tag "Mod" is not present)"},
        {"FNumber", R"(exif: tag "FNumber" is not present)"},
        {"a\"b\n", R"(exif: tag "a\"b\n" is not present)"},
    };
    // Names are compared whole and by case, so a prefix or a trailing space misses. The asked name
    // is escaped in the failure text: the quote and line break of the last row come out as \" and
    // \n.
    for (const auto& c : absent) EXPECT_EQ(failureText(record->lookup(c.name)), c.text);
}

// Each row covers one TIFF field type. At most one of the three number lists is filled, the one
// that matches valueClass; for text and undefined all stay empty, and the test checks that too.
struct StoredValue {
    const char* name;
    std::uint16_t type;
    std::uint32_t count;
    Bytes littleEndian;  // the stored bytes; the big-endian fixture reverses each value
    std::size_t valueSize;
    ValueClass valueClass;
    std::vector<std::int64_t> integers;
    std::vector<Rational> rationals;
    std::vector<double> floats;
};

// With valueSize 2, 01 00 FF FF 00 80 becomes 00 01 FF FF 80 00. Size 1 changes nothing, a
// remainder shorter than one value stays as it is, and the size must not be 0, since the loop
// would then never advance.
Bytes perValueReversed(const Bytes& bytes, std::size_t valueSize) {
    Bytes out = bytes;
    for (std::size_t i = 0; i + valueSize <= out.size(); i += valueSize) {
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + valueSize));
    }
    return out;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StoredValue& c, std::ostream* os) { *os << c.name; }

class TagValueNumbers : public ::testing::TestWithParam<StoredValue> {};

TEST_P(TagValueNumbers, AreTakenAsTheFieldTypeSays) {
    const StoredValue& v = GetParam();
    for (Endian endian : {Endian::little, Endian::big}) {
        // Rationals swap within each 4-byte half, the other types within each value.
        const std::size_t swapUnit = v.valueClass == ValueClass::rational ? 4 : v.valueSize;
        // Reversing all eight bytes of a rational would also swap its halves: 28/10 has to become
        // 00 00 00 1C 00 00 00 0A, not the pair 10/28.
        const Bytes stored = endian == Endian::little ? v.littleEndian : perValueReversed(v.littleEndian, swapUnit);
        TiffBuilder tiff(endian);
        tiff.ifd0().entry(0x9286, v.type, v.count, stored);  // UserComment holds whatever it is given
        const auto record = decodeBytes(tiff.build());
        ASSERT_TRUE(record.has_value()) << failureText(record);
        const metadata::TagValue& value = **record->lookup("UserComment");

        EXPECT_EQ(value.tagId, 0x9286);
        EXPECT_EQ(value.fieldType, v.type);
        EXPECT_EQ(value.count, v.count);
        EXPECT_EQ(value.bytes, stored);
        EXPECT_EQ(value.byteOrder, endian == Endian::little ? ByteOrder::littleEndian : ByteOrder::bigEndian);
        EXPECT_EQ(value.valueClass, v.valueClass);
        EXPECT_EQ(value.integers, v.integers);
        EXPECT_EQ(value.rationals, v.rationals);
        ASSERT_EQ(value.floats.size(), v.floats.size());
        for (std::size_t i = 0; i < v.floats.size(); ++i) {
            // NaN is unequal to itself, so the second value of the Float row needs its own test.
            EXPECT_TRUE(value.floats[i] == v.floats[i] || (std::isnan(value.floats[i]) && std::isnan(v.floats[i])));
        }
    }
}

// Several rows sit at a type's edge: 00 80 is 32768 as SHORT but -32768 as signed SHORT, and a
// rational may have 0 as its denominator. The expected 0.1f is widened from float because the
// nearest double to 0.1 is a different number.
INSTANTIATE_TEST_SUITE_P(
    Types, TagValueNumbers,
    ::testing::Values(
        StoredValue{"Byte", 1, 3, {1, 0x80, 0xFF}, 1, ValueClass::integer, {1, 128, 255}, {}, {}},
        StoredValue{"Ascii", 2, 3, {'A', 'B', 0}, 1, ValueClass::text, {}, {}, {}},
        StoredValue{"Short", 3, 3, {1, 0, 0xFF, 0xFF, 0x00, 0x80}, 2, ValueClass::integer, {1, 65535, 32768}, {}, {}},
        StoredValue{"Long", 4, 1, {0xFF, 0xFF, 0xFF, 0xFF}, 4, ValueClass::integer, {4294967295}, {}, {}},
        StoredValue{"Rational",
                    5,
                    2,
                    {28, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                    8,
                    ValueClass::rational,
                    {},
                    {{28, 10}, {4294967295, 0}},
                    {}},
        StoredValue{"SignedByte", 6, 2, {0xFF, 0x7F}, 1, ValueClass::integer, {-1, 127}, {}, {}},
        StoredValue{"Undefined", 7, 5, {0, 1, 2, 3, 4}, 1, ValueClass::undefined, {}, {}, {}},
        StoredValue{"SignedShort", 8, 2, {0xFB, 0xFF, 0x00, 0x80}, 2, ValueClass::integer, {-5, -32768}, {}, {}},
        StoredValue{"SignedLong", 9, 1, {0x00, 0x00, 0x00, 0x80}, 4, ValueClass::integer, {-2147483648}, {}, {}},
        StoredValue{"SignedRational",
                    10,
                    1,
                    {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0},
                    8,
                    ValueClass::rational,
                    {},
                    {{-1, 3}},
                    {}},
        StoredValue{"Float", 11, 2, {0xCD, 0xCC, 0xCC, 0x3D, 0x00, 0x00, 0xC0, 0x7F}, 4, ValueClass::floatingPoint,
                    {}, {}, {static_cast<double>(0.1f), NAN}},
        StoredValue{"Double", 12, 1, {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}, 8, ValueClass::floatingPoint, {}, {}, {-1.0}}),
    [](const auto& info) { return info.param.name; });

TEST(RecordLimits, FieldValuesTogetherAreBounded) {
    // Two names share one 9 MiB value: together 18 MiB would be copied out of the stream.
    const std::uint32_t size = 9u << 20;
    TiffBuilder tiff;
    // Both entries point at offset 100 and overlap fully, so a file of about 9 MiB asks for 18 MiB
    // of values. Each alone is below 16 MiB, and the sum is refused.
    tiff.ifd0().entryWithField(0x9286, tiffType::undefined, size, 100).entryWithField(0x927C, tiffType::undefined, size, 100);
    Bytes bytes = tiff.build();
    bytes.resize(100 + size, 0x41);
    EXPECT_EQ(failureText(decodeBytes(bytes)), "exif: tag values larger than the 16 MiB limit");

    // One of them alone is fine.
    TiffBuilder single;
    single.ifd0().entryWithField(0x9286, tiffType::undefined, size, 100);
    Bytes singleBytes = single.build();
    singleBytes.resize(100 + size, 0x41);
    const auto record = decodeBytes(singleBytes);
    ASSERT_TRUE(record.has_value()) << failureText(record);
    EXPECT_EQ((*record->lookup("UserComment"))->bytes.size(), size);
}

}  // namespace
}  // namespace photocap::testing
