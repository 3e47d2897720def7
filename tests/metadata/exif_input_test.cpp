// Where the decoder finds the TIFF stream: TIFF files, raw EXIF blocks and the 0xFF 0xE1 search,
// with the texts of every way that can fail, and how much of the input it reads.

#include <gtest/gtest.h>

#include "support/exif_checks.hpp"
#include "metadata/buffered_input.hpp"
#include "metadata/tiff_stream_input.hpp"

namespace photocap::testing {
namespace {

using namespace std::literals;

// A small sound record: Make in IFD0, Model in the Exif sub-directory.
Bytes soundTiff(Endian endian = Endian::little) {
    TiffBuilder tiff(endian);
    tiff.ifd0().ascii(tiffTag::make, "ACME");
    tiff.exif().ascii(tiffTag::model, "ACME C10");
    return tiff.build();
}

// None of these bytes is 0xFF, so once the first four match no known header the marker search runs
// through to the end, and the failure is a plain EOF.
const Bytes pngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};

// The name becomes part of the generated test name, so it must be unique and hold only letters,
// digits and underscores.
struct FailureCase {
    const char* name;
    Bytes input;
    std::string text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class InputFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(InputFailure, GivesItsText) {
    // The same text whether the source delivers everything at once or a byte per read.
    EXPECT_EQ(failureText(decodeBytes(GetParam().input)), GetParam().text);
    EXPECT_EQ(failureText(decodeBytes(GetParam().input, 1)), GetParam().text);
}

// The sv suffix keeps the zero byte and what follows it; a plain literal converted to a view would
// stop at the zero.
const Bytes xmpPayload = bytesOf("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"sv);

// The first 0xFF 0xE1 pair whose length is not 2 decides the outcome: if its payload does not
// start with the six intro bytes, a sound segment behind it is not tried, as XmpBeforeExif and
// LengthZero show. Running out of input during the search, the length or the payload gives a bare
// EOF instead. In PayloadCutOff the length 100 counts its own two bytes, so 98 are wanted and
// fewer follow. PayloadShorterThanIntro has five bytes, one too few.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputFailure,
    ::testing::Values(
        FailureCase{"Empty", {}, "exif: error reading 4 byte header, got 0, EOF"},
        FailureCase{"ThreeBytes", {0xFF, 0xD8, 0xFF}, "exif: error reading 4 byte header, got 3, unexpected EOF"},
        FailureCase{"PngFile", pngSignature, "EOF"},
        FailureCase{"NoApp1Pair", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xE1, 0xE1, 0xFF}, "EOF"},
        FailureCase{"XmpBeforeExif", JpegBuilder().segment(0xE1, xmpPayload).exif(soundTiff()).build(),
                    "exif: failed to find exif intro marker"},
        // The second 0xFF is taken as the byte after the first, so this pair is never seen.
        FailureCase{"FillByteHidesSegment", JpegBuilder().bytes(Bytes{0xFF}).exif(soundTiff()).build(), "EOF"},
        FailureCase{"LengthZero", JpegBuilder().segmentWithLength(0xE1, 0, {}).exif(soundTiff()).build(),
                    "exif: failed to find exif intro marker"},
        FailureCase{"LengthOne", JpegBuilder().segmentWithLength(0xE1, 1, {}).exif(soundTiff()).build(),
                    "exif: failed to find exif intro marker"},
        FailureCase{"PayloadShorterThanIntro", JpegBuilder().segment(0xE1, bytesOf("Exif\0"sv)).build(),
                    "exif: failed to find exif intro marker"},
        FailureCase{"PayloadCutOff", JpegBuilder().segmentWithLength(0xE1, 100, exifBlock(soundTiff())).build(),
                    "EOF"},
        FailureCase{"LengthCutOff", {0xFF, 0xD8, 0xFF, 0xE1, 0x00}, "EOF"},
        FailureCase{"MarkerCutOff", {0xFF, 0xD8, 0x00, 0xFF}, "EOF"},
        FailureCase{"RawHeaderWrong", bytesOf("Exif\x01\x02II*\0"sv),
                    R"(exif: unexpected raw exif header; got "Exif\x01\x02", want "Exif\x00\x00")"},
        FailureCase{"RawHeaderShort", bytesOf("Exif\0"sv), "exif: unexpected raw exif header read error"},
        FailureCase{"RawBlockWithBadTiff", bytesOf("Exif\0\0XX*\0"sv),
                    "exif: decode failed (tiff: could not read tiff byte order) "}),
    [](const auto& info) { return info.param.name; });

// A segment's length counts its own two bytes, so 2 means an empty payload. The search goes on
// behind it, unlike after 0 or 1, which end the decoding with the intro failure.
TEST(InputRecognition, SegmentOfLengthTwoIsPassedOver) {
    const auto file = JpegBuilder().segmentWithLength(0xE1, 2, {}).exif(soundTiff()).build();
    EXPECT_EQ(fieldText(decodeBytes(file), "Model"), "\"ACME C10\"");
}

TEST(InputRecognition, NoStartOfImageIsNeeded) {
    const auto file = JpegBuilder(false).bytes(bytesOf("junk")).exif(soundTiff()).build();
    EXPECT_EQ(fieldText(decodeBytes(file), "Make"), "\"ACME\"");
}

TEST(InputRecognition, EveryKindOfInputGivesTheSameFields) {
    const struct {
        const char* name;
        Bytes input;
    } inputs[] = {
        {"jpeg", jpegWithExif(soundTiff(), Bytes(10000, 0xFF))},
        {"tiff little-endian", soundTiff(Endian::little)},
        {"tiff big-endian", soundTiff(Endian::big)},
        {"raw exif block", exifBlock(soundTiff())},
    };
    for (const auto& input : inputs) {
        // SIZE_MAX leaves the reads uncapped, 1 splits all multi-byte numbers, and the odd 4095
        // keeps read ends out of step with buffers of a power-of-two size.
        for (std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{4095}}) {
            const auto record = decodeBytes(input.input, chunk);
            EXPECT_EQ(fieldText(record, "Make"), "\"ACME\"") << input.name << ", reads of " << chunk;
            EXPECT_EQ(fieldText(record, "Model"), "\"ACME C10\"") << input.name << ", reads of " << chunk;
        }
    }
}

TEST(InputRecognition, TiffFileIsReadWhole) {
    // The Make value lies far behind the directories; only reading to the end reaches it.
    const std::uint32_t valueOffset = 200000;
    TiffBuilder tiff;
    // The value field is written as given, so the entry points at offset 200000, where the builder
    // puts nothing. Count 6 covers F, A, R, two spaces and the closing zero.
    tiff.ifd0().entryWithField(tiffTag::make, tiffType::ascii, 6, valueOffset);
    Bytes file = tiff.build();
    file.resize(valueOffset, 0);
    for (char c : "FAR  \0"sv) file.push_back(static_cast<std::uint8_t>(c));
    MemorySource source(file, 4096);
    const auto record = metadata::decodeExif(source);
    EXPECT_EQ(fieldText(record, "Make"), "\"FAR  \"");
    // 200006 bytes: nothing may be skipped and nothing read twice.
    EXPECT_EQ(source.bytesRead(), file.size());
}

TEST(InputReadErrors, PassOnOrBecomeTheirStageText) {
    // The stage decides what becomes of the source's error. The four-byte header wraps it with the
    // count read so far; the marker search, length and payload pass it on unchanged; the
    // whole-file reads and the raw block header replace it with their own text. The offsets aim at
    // those stages: in a JPEG, byte 4 is the first length byte after 0xFF 0xD8 0xFF 0xE1, and byte
    // 20 lies past the intro, which ends at 12. In a raw block, 5 falls inside the six-byte header
    // and 10 behind it.
    const struct {
        const char* name;
        Bytes input;
        std::size_t failAt;
        std::string text;
    } cases[] = {
        {"header", soundTiff(), 0, "exif: error reading 4 byte header, got 0, read photo: I/O error"},
        {"header after two bytes", soundTiff(), 2, "exif: error reading 4 byte header, got 2, read photo: I/O error"},
        {"length", jpegWithExif(soundTiff()), 4, "read photo: I/O error"},
        {"search", JpegBuilder().segment(0xE0, Bytes(100, 0)).exif(soundTiff()).build(), 50, "read photo: I/O error"},
        {"payload", jpegWithExif(soundTiff()), 20, "read photo: I/O error"},
        {"tiff file", soundTiff(), 10, "exif: decode failed (tiff: could not read data) "},
        {"raw block rest", exifBlock(soundTiff()), 10, "exif: decode failed (tiff: could not read data) "},
        {"raw block header", exifBlock(soundTiff()), 5, "exif: unexpected raw exif header read error"},
    };
    for (const auto& c : cases) {
        MemorySource source(c.input, 1);
        source.failAt(c.failAt, "read photo: I/O error");
        EXPECT_EQ(failureText(metadata::decodeExif(source)), c.text) << c.name;
    }
}

// Produces a TIFF header and then zeros, without holding them.
class EndlessTiff final : public ByteSource {
public:
    explicit EndlessTiff(std::size_t size) : size_(size) {}
    Result<std::size_t> read(std::span<std::uint8_t> buffer) override {
        // position_ never exceeds size_, so the subtraction cannot wrap; at the end n is 0, which
        // tells the reader that the input is finished.
        const std::size_t n = std::min(buffer.size(), size_ - position_);
        for (std::size_t i = 0; i < n; ++i, ++position_) buffer[i] = position_ < 4 ? header[position_] : 0;
        return n;
    }
    std::size_t position_ = 0;

private:
    static constexpr std::uint8_t header[4] = {'I', 'I', 0x2A, 0x00};
    std::size_t size_;
};

TEST(InputLimits, WholeReadsStopAtTheLimit) {
    EndlessTiff tooLarge(metadata::maxTiffStreamBytes + 1);
    EXPECT_EQ(failureText(metadata::decodeExif(tooLarge)),
              "exif: decode failed (tiff: data larger than the 64 MiB limit) ");
    EXPECT_LE(tooLarge.position_, metadata::maxTiffStreamBytes + 1);

    // Exactly at the limit it is read: IFD0 at offset 0 of zeros is an empty chain offset.
    EndlessTiff atLimit(metadata::maxTiffStreamBytes);
    EXPECT_EQ(failureText(metadata::decodeExif(atLimit)), "exif: parser 0 failed (Invalid exif data)");
}

TEST(SegmentSearch, ReadsNoFurtherThanTheSegmentBeyondOneBufferFill) {
    const Bytes picture(1 << 20, 0xAB);
    TiffBuilder small;
    small.ifd0().ascii(tiffTag::make, "ACME");
    TiffBuilder large;
    // The 60000-byte value makes the segment longer than the buffer yet keeps it under 65535, the
    // most a two-byte length can state.
    large.ifd0().ascii(tiffTag::make, "ACME").entry(0x927C, tiffType::undefined, 60000, Bytes(60000, 0x11));

    for (const auto* tiff : {&small, &large}) {
        const Bytes app0(3000, 0x00);
        const auto file = JpegBuilder().segment(0xE0, app0).exif(tiff->build()).bytes(picture).build();
        const std::size_t segmentEnd = file.size() - picture.size();
        for (std::size_t chunk : {SIZE_MAX, std::size_t{1000}}) {
            MemorySource source(file, chunk);
            ASSERT_EQ(fieldText(metadata::decodeExif(source), "Make"), "\"ACME\"");
            // The search reads in buffer fills, so up to one buffer of picture data may be read
            // along with the segment; the 1 MiB picture makes anything more stand out.
            EXPECT_LE(source.bytesRead(), segmentEnd + metadata::BufferedInput::bufferSize);
            EXPECT_EQ(source.readsAtEnd(), 0u);
            // A segment longer than the buffer is finished with reads of exactly what is missing.
            if (tiff == &large) {
                EXPECT_EQ(source.bytesRead(), segmentEnd) << "reads of " << chunk;
            }
        }
    }
}

}  // namespace
}  // namespace photocap::testing
