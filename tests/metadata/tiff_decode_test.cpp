// The TIFF stream's checks: header, main chain, directories, entries and sub-directories, each
// with its exact failure text.

#include <gtest/gtest.h>

#include "support/exif_checks.hpp"

namespace photocap::testing {
namespace {

using namespace std::literals;

// Wraps a stream error the way the decoder reports it for the header and the main chain. The space
// after the parenthesis is part of the expected text.
std::string decodeFailed(std::string_view tiffText) { return "exif: decode failed (" + std::string(tiffText) + ") "; }

Bytes cutTo(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(TiffStream, CutOffAnywhereGivesTheTextOfTheItemCut) {
    // Header 0-7, entry count 8-9, one entry 10-21, next-directory offset 22-25.
    TiffBuilder tiff;
    tiff.ifd0().shorts(0x0112, {1});
    const Bytes whole = tiff.build();
    ASSERT_EQ(whole.size(), 26u);

    // A cut right before an entry's item gives EOF and a cut inside it gives unexpected EOF: at 10
    // the tag id is missing, at 11 one of its two bytes is left. At 8 the header is whole, but its
    // offset 8 is already the end, so the seek fails before any count is read.
    const struct {
        std::size_t size;
        std::string_view text;
    } cases[] = {
        {4, "tiff: could not read offset to first IFD"},
        {7, "tiff: could not read offset to first IFD"},
        {8, "tiff: seek offset after EOF"},
        {9, "tiff: failed to read IFD tag count: unexpected EOF"},
        {10, "tiff: tag id read failed: EOF"},
        {11, "tiff: tag id read failed: unexpected EOF"},
        {12, "tiff: tag type read failed: EOF"},
        {13, "tiff: tag type read failed: unexpected EOF"},
        {14, "tiff: tag component count read failed: EOF"},
        {17, "tiff: tag component count read failed: unexpected EOF"},
        {18, "tiff: tag offset read failed: EOF"},
        {21, "tiff: tag offset read failed: unexpected EOF"},
        {22, "tiff: falied to read offset to next IFD: EOF"},
        {25, "tiff: falied to read offset to next IFD: unexpected EOF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText(decodeBytes(cutTo(whole, c.size))), decodeFailed(c.text)) << "cut to " << c.size;
    }
    EXPECT_TRUE(decodeBytes(whole).has_value());
}

TEST(TiffStream, HeaderChecks) {
    // Through a raw EXIF block, so that the TIFF stream can be shorter than a TIFF file's header.
    const struct {
        // The rows need the sv suffix, because many hold zero bytes and a plain C string would end
        // at the first one. The offset 0x80000000 is negative as a signed 32-bit number, so the
        // seek itself fails, whereas 12 is a valid offset that meets the end of a 12-byte stream.
        std::string_view tiff;
        std::string_view text;
    } cases[] = {
        {""sv, "tiff: could not read tiff byte order"},
        {"I"sv, "tiff: could not read tiff byte order"},
        {"IM*\0\x08\0\0\0"sv, "tiff: could not read tiff byte order"},
        {"II"sv, "tiff: could not find special tiff marker"},
        {"II*"sv, "tiff: could not find special tiff marker"},
        {"II\0*\x08\0\0\0"sv, "tiff: could not find special tiff marker"},  // 42 in the wrong byte order
        {"MM\0*\0\0\0"sv, "tiff: could not read offset to first IFD"},
        {"II*\0\0\0\0\x80"sv, "tiff: seek to IFD failed"},
        {"MM\0*\0\0\0\x0c\0\0\0\0"sv, "tiff: seek offset after EOF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText(decodeBytes(exifBlock(bytesOf(c.tiff)))), decodeFailed(c.text)) << c.text;
    }
}

TEST(TiffStream, EmptyChainIsInvalidExifData) {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::make, "ACME");
    // The header now names no first directory, so the sound IFD0 behind it is never reached. This
    // failure has its own wording, without the wrapper of decodeFailed.
    tiff.firstOffset(0);
    EXPECT_EQ(failureText(decodeBytes(tiff.build())), "exif: parser 0 failed (Invalid exif data)");
}

TEST(TiffEntries, RefusedEntries) {
    // The count of all ones is checked before the type, as its message wins over that of type 13.
    // Types 13 and 0 give the same text as a count of 0.
    const struct {
        const char* name;
        std::uint16_t type;
        std::uint32_t count;
        Bytes value;
        std::string_view text;
    } cases[] = {
        {"count all ones", tiffType::shortType, 0xFFFFFFFF, {1, 0}, "invalid Count offset in tag"},
        {"count all ones before type", 13, 0xFFFFFFFF, {1, 0}, "invalid Count offset in tag"},
        {"count 0", tiffType::shortType, 0, {}, "zero length tag value"},
        {"type 13", 13, 1, {1, 0}, "zero length tag value"},
        {"type 0", 0, 1, {1, 0}, "zero length tag value"},
    };
    for (const auto& c : cases) {
        TiffBuilder tiff;
        // A sound entry comes first, which shows that one refused entry fails the whole decoding
        // rather than being left out.
        tiff.ifd0().ascii(tiffTag::make, "ACME").entry(0x0112, c.type, c.count, c.value);
        EXPECT_EQ(failureText(decodeBytes(tiff.build())), decodeFailed(c.text)) << c.name;
    }
}

TEST(TiffEntries, CountIsCheckedBeforeTheFourByteField) {
    TiffBuilder tiff;
    tiff.ifd0().entry(0x0112, tiffType::shortType, 0xFFFFFFFF, {});
    // 18 bytes hold the header, the entry count and the entry's id, type and count (8 + 2 + 2 + 2
    // + 4). With an ordinary count this cut gives a failed read of the tag offset.
    EXPECT_EQ(failureText(decodeBytes(cutTo(tiff.build(), 18))), decodeFailed("invalid Count offset in tag"));
}

TEST(TiffEntries, OutOfLineValueMustLieInsideTheStream) {
    TiffBuilder probe;
    // The field is written as given, so another offset leaves the size at 26 and the offsets below
    // can be worked out from this first build.
    probe.ifd0().entryWithField(tiffTag::make, tiffType::ascii, 8, 0);
    const auto size = static_cast<std::uint32_t>(probe.build().size());  // 26

    // With size 26, offset 18 plus 8 bytes ends at 26 and fits, while 19 plus 8 reaches 27.
    // 0xFFFFFFF8 plus 16 would wrap to 8 in 32-bit arithmetic and look like a place inside the
    // stream.
    const struct {
        std::uint32_t offset;
        std::uint32_t count;
        bool fits;
    } cases[] = {
        {size - 8, 8, true},   // ends exactly at the end
        {size - 7, 8, false},  // one byte past it
        {size, 8, false},
        {0xFFFFFFF8, 16, false},  // offset + length overflows 32 bits
        {0, 0xFFFFFFFE, false},   // a huge count is refused before anything is allocated
    };
    for (const auto& c : cases) {
        TiffBuilder tiff;
        tiff.ifd0().entryWithField(tiffTag::make, tiffType::ascii, c.count, c.offset);
        const auto record = decodeBytes(tiff.build());
        if (c.fits) {
            EXPECT_TRUE(record.has_value()) << failureText(record);
        } else {
            EXPECT_EQ(failureText(record), decodeFailed("tiff: short read of tag value")) << c.offset;
        }
    }
}

TEST(MainChain, FaultsAnywhereInTheChainFailTheDecoding) {
    const auto ifd0Sound = [](TiffBuilder& tiff) { tiff.ifd0().ascii(tiffTag::make, "ACME"); };
    struct Case {
        const char* name;
        void (*shape)(TiffBuilder&);
        std::string_view text;
    };
    // Offsets with the top bit set are negative: 0xFFFFFFF0 is -16 and the seek fails, while 5000
    // is merely past the end. A directory already visited is refused whether it is reached
    // directly or through IFD1, since following it would lead round in circles.
    const Case cases[] = {
        {"IFD1 beyond the end", [](TiffBuilder& t) { t.ifd0().nextOffset(5000); }, "tiff: seek offset after EOF"},
        {"IFD1 offset negative", [](TiffBuilder& t) { t.ifd0().nextOffset(0xFFFFFFF0); }, "tiff: seek to IFD failed"},
        {"IFD0 points to itself", [](TiffBuilder& t) { t.ifd0().nextOffset(TiffBuilder::ifd0Offset); },
         "tiff: recursive IFD"},
        {"IFD1 points back to IFD0",
         [](TiffBuilder& t) { t.ifd1().shorts(0x0201, {1}).nextOffset(TiffBuilder::ifd0Offset); },
         "tiff: recursive IFD"},
        {"count 0 in IFD1", [](TiffBuilder& t) { t.ifd1().entry(0x0201, tiffType::longType, 0, {}); },
         "zero length tag value"},
        {"type 13 in a third directory",
         [](TiffBuilder& t) {
             t.ifd1().shorts(0x0201, {1});
             t.chained(1).entry(0x0001, 13, 1, {1});
         },
         "zero length tag value"},
    };
    for (const auto& c : cases) {
        TiffBuilder tiff;
        ifd0Sound(tiff);
        c.shape(tiff);
        EXPECT_EQ(failureText(decodeBytes(tiff.build())), decodeFailed(c.text)) << c.name;
    }
}

TEST(MainChain, FurtherDirectoriesAreReadButFeedNoField) {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::make, "ACME");
    tiff.ifd1().shorts(0x0201, {7});
    // The third directory repeats 0x0201 with 9 and adds a Model. Neither may show: the thumbnail
    // field keeps the 7 of IFD1, and Model stays absent.
    tiff.chained(1).ascii(tiffTag::model, "third").shorts(0x0201, {9});
    const auto record = decodeBytes(tiff.build());
    EXPECT_EQ(fieldText(record, "ThumbJPEGInterchangeFormat"), "7");
    EXPECT_EQ(fieldText(record, "Model"), R"(exif: tag "Model" is not present)");
}

TEST(MainChain, EntryCountOf0x8000OrMoreIsAnEmptyDirectory) {
    for (std::uint16_t count : {std::uint16_t{0x8000}, std::uint16_t{0xFFFF}}) {
        // The next-directory offset follows the count directly, and leads to IFD1.
        TiffBuilder tiff;
        // Only the stored count is large and no entries stand behind it, so the reader must take
        // the directory as empty to find the next-directory offset in the right place.
        tiff.ifd0().storedEntryCount(count);
        tiff.ifd1().shorts(0x0201, {5});
        const auto record = decodeBytes(tiff.build());
        ASSERT_TRUE(record.has_value()) << failureText(record);
        EXPECT_EQ(fieldText(record, "ThumbJPEGInterchangeFormat"), "5") << count;
        EXPECT_EQ(record->fields().size(), 1u);
    }
}

TEST(MainChain, ChainsBeyondTheEntryBoundAreRefused) {
    // Directories of 0x7FFF entries each, one after the other: 32 of them stay within the bound.
    const auto chainOf = [](std::uint32_t directories) {
        Bytes bytes{'I', 'I', 0x2A, 0, 8, 0, 0, 0};
        const auto put16 = [&](std::uint16_t v) { bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
        const auto put32 = [&](std::uint32_t v) { put16(std::uint16_t(v)), put16(std::uint16_t(v >> 16)); };
        for (std::uint32_t d = 0; d < directories; ++d) {
            put16(0x7FFF);
            for (int e = 0; e < 0x7FFF; ++e) put16(0xFFFF), put16(tiffType::byte), put32(1), put32(0);
            // The size is taken before put32 appends, so it is the position of this offset field,
            // and the next directory starts 4 bytes later. After the first directory that is 8 + 2
            // + 32767 * 12 + 4 = 393218. A 0 ends the chain.
            put32(d + 1 < directories ? static_cast<std::uint32_t>(bytes.size() + 4) : 0);
        }
        return bytes;
    };
    // 32 * 32767 = 1048544 entries stay within the bound of 1048576, and a 33rd directory brings
    // the total to 1081311.
    EXPECT_TRUE(decodeBytes(chainOf(32)).has_value());
    EXPECT_EQ(failureText(decodeBytes(chainOf(33))), decodeFailed("tiff: more than 1048576 entries in the IFD chain"));
}

TEST(SubDirectories, EachFailingStepGivesItsOwnLine) {
    struct Case {
        const char* name;
        void (*shape)(TiffBuilder&);
        std::string_view text;
    };
    // These texts come without the wrapper of decodeFailed; each failure ends in a newline, and
    // one more newline separates it from the next. A pointer past the end passes the seek here and
    // fails only at the entry count, unlike in the main chain. FE FF as a signed short is -2, a
    // negative position.
    const Case cases[] = {
        {"GPS pointer beyond the end", [](TiffBuilder& t) { t.ifd0().longs(tiffTag::gpsPointer, {100000}); },
         "loading GPS sub-IFD: exif: sub-IFD GPSInfoIFDPointer decode failed: tiff: failed to read IFD tag count: "
         "EOF\n"},
        {"count 0 in Exif", [](TiffBuilder& t) { t.exif().entry(0x829A, tiffType::rational, 0, {}); },
         "loading EXIF sub-IFD: exif: sub-IFD ExifIFDPointer decode failed: zero length tag value\n"},
        {"type 13 in GPS", [](TiffBuilder& t) { t.gps().entry(0x0001, 13, 2, {'N', 0}); },
         "loading GPS sub-IFD: exif: sub-IFD GPSInfoIFDPointer decode failed: zero length tag value\n"},
        {"negative pointer",
         [](TiffBuilder& t) { t.ifd0().entry(tiffTag::exifPointer, tiffType::sshort, 1, {0xFE, 0xFF}); },
         "loading EXIF sub-IFD: exif: seek to sub-IFD ExifIFDPointer failed: negative position\n"},
        {"two failures, one empty line between",
         [](TiffBuilder& t) {
             t.ifd0().longs(tiffTag::gpsPointer, {100000});
             t.exif().entry(0x829A, 0, 1, {});
         },
         "loading EXIF sub-IFD: exif: sub-IFD ExifIFDPointer decode failed: zero length tag value\n\n"
         "loading GPS sub-IFD: exif: sub-IFD GPSInfoIFDPointer decode failed: tiff: failed to read IFD tag count: "
         "EOF\n"},
        {"all three, in step order",
         [](TiffBuilder& t) {
             // The pointers are added in another order than the expected lines, which follow the
             // loading steps EXIF, GPS, Interoperability.
             t.ifd0()
                 .longs(tiffTag::interoperabilityPointer, {100000})
                 .longs(tiffTag::gpsPointer, {100001})
                 .entry(tiffTag::exifPointer, tiffType::slong, 1, {0xFF, 0xFF, 0xFF, 0xFF});
         },
         "loading EXIF sub-IFD: exif: seek to sub-IFD ExifIFDPointer failed: negative position\n\n"
         "loading GPS sub-IFD: exif: sub-IFD GPSInfoIFDPointer decode failed: tiff: failed to read IFD tag count: "
         "EOF\n\n"
         "loading Interoperability sub-IFD: exif: sub-IFD InteroperabilityIFDPointer decode failed: tiff: failed to "
         "read IFD tag count: EOF\n"},
    };
    for (const auto& c : cases) {
        TiffBuilder tiff;
        tiff.ifd0().ascii(tiffTag::make, "ACME");
        c.shape(tiff);
        const Bytes bytes = tiff.build();
        EXPECT_EQ(failureText(decodeBytes(bytes)), c.text) << c.name;
        EXPECT_EQ(failureText(decodeBytes(jpegWithExif(bytes))), c.text) << c.name << " in a JPEG";
    }
}

TEST(SubDirectories, InteroperabilityPointerFromTheExifSubDirectory) {
    // The pointer lands on the stream's last byte: the entry count is cut off.
    const auto withPointer = [](std::uint32_t offset) {
        TiffBuilder tiff;
        tiff.ifd0().ascii(tiffTag::make, "ACME");
        tiff.exif().longs(tiffTag::interoperabilityPointer, {offset});
        return tiff.build();
    };
    // The pointer has a fixed width, so the size found with offset 0 holds for the real offset
    // too. At size - 1 one of the count's two bytes is left, hence unexpected EOF instead of EOF.
    const auto size = static_cast<std::uint32_t>(withPointer(0).size());
    EXPECT_EQ(failureText(decodeBytes(withPointer(size - 1))),
              "loading Interoperability sub-IFD: exif: sub-IFD InteroperabilityIFDPointer decode failed: tiff: failed "
              "to read IFD tag count: unexpected EOF\n");
}

TEST(SubDirectories, SubDirectoryNextOffsetMustBePresentButIsNotFollowed) {
    TiffBuilder tiff;
    tiff.ifd0().ascii(tiffTag::make, "ACME");
    // In the main chain such an offset is negative and fails the seek, so a readable Model proves
    // that nobody follows it here.
    tiff.exif().ascii(tiffTag::model, "C10").nextOffset(0xFFFFFF00);
    EXPECT_EQ(fieldText(decodeBytes(tiff.build()), "Model"), "\"C10\"");

    // An Exif sub-directory whose count is the stream's last two bytes.
    TiffBuilder probe;
    probe.ifd0().longs(tiffTag::exifPointer, {0});
    Bytes bytes = probe.build();
    TiffBuilder cut;
    // Points to the end of the same layout, where the two zero bytes added below form an entry
    // count of 0. The four bytes of the next-directory offset are then missing, and the
    // sub-directory needs them although they lead nowhere.
    cut.ifd0().longs(tiffTag::exifPointer, {static_cast<std::uint32_t>(bytes.size())});
    bytes = cut.build();
    bytes.insert(bytes.end(), {0, 0});
    EXPECT_EQ(failureText(decodeBytes(bytes)),
              "loading EXIF sub-IFD: exif: sub-IFD ExifIFDPointer decode failed: tiff: falied to read offset to next "
              "IFD: EOF\n");
}

TEST(SubDirectories, PointerOfANonIntegerClassIsSkippedSilently) {
    TiffBuilder ascii;
    // The text "8" and the rational 8/1 could both be taken for an offset, but the class of the
    // value decides: no sub-directory is loaded and no failure is reported.
    ascii.ifd0().ascii(tiffTag::make, "ACME").ascii(tiffTag::exifPointer, "8");
    TiffBuilder rational;
    rational.ifd0().ascii(tiffTag::make, "ACME").rationals(tiffTag::gpsPointer, {{8, 1}});
    for (const auto& tiff : {ascii, rational}) {
        EXPECT_EQ(fieldText(decodeBytes(tiff.build()), "Make"), "\"ACME\"");
    }
}

TEST(SubDirectories, AnyIntegerTypeServesAsPointerAndItsFirstNumberCounts) {
    TiffBuilder probe;
    probe.ifd0().shorts(tiffTag::exifPointer, {0, 0});
    probe.exif().ascii(tiffTag::model, "C10");
    // The probe holds a SHORT pair as well, so the Exif directory lies at the same offset in the
    // second build. The offset must fit 16 bits, which so small a stream ensures.
    const auto target = static_cast<std::uint16_t>(probe.offsetOfExif());
    // The builder's own pointer would be added only where none is given; give a SHORT pair.
    TiffBuilder tiff;
    // The 3 is there to be ignored; as a pointer it would lead into the header.
    tiff.ifd0().shorts(tiffTag::exifPointer, {target, 3});
    tiff.exif().ascii(tiffTag::model, "C10");
    EXPECT_EQ(fieldText(decodeBytes(tiff.build()), "Model"), "\"C10\"");
}

}  // namespace
}  // namespace photocap::testing
