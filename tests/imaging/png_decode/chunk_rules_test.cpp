// What a file may hold besides the picture without changing it: skipped chunks, a palette in a
// truecolour file, data after the zlib stream, anything after IEND.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture/image_to_rgba.hpp"
#include "imaging/png_decode/png_decoder.hpp"
#include "support/png_builder.hpp"

namespace photocap::testing {
namespace {

// Three by two pixels of 8-bit truecolour (colour type 2), hence 18 samples, three to a pixel.
const SampleImage picture{3, 2, 8, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
const Ihdr pictureIhdr{3, 2, 8, 2};

// What the zlib stream has to inflate to: each row is a filter byte and nine sample bytes, 20
// bytes in all.
Bytes rawRows() { return filteredRows(picture, false, RowFilter::cycle); }

// A file that fails to decode records a non-fatal failure with the decoder's text and yields an
// empty list, so the remaining variants still run.
std::vector<std::uint8_t> canvasOf(const Bytes& file) {
    auto decoded = imaging::decodePng(file);
    if (!decoded) {
        ADD_FAILURE() << decoded.error().text;
        return {};
    }
    imaging::Canvas canvas = imaging::imageToRGBA(std::move(*decoded));
    return {canvas.data(), canvas.data() + canvas.sizeBytes()};
}

Bytes cat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(PngChunkRules, ChunksAroundThePictureChangeNothing) {
    const Bytes plain = pngFile(picture);
    const std::vector<std::uint8_t> expected = canvasOf(plain);
    // Without this check a plain file that failed to decode would leave an empty list, and every
    // variant that failed as well would compare equal to it.
    ASSERT_EQ(expected.size(), 3u * 2 * 4);
    // The hand-built files share this stream, so they hold the same picture as the plain one and
    // differ only in the chunks around it.
    const Bytes zlib = zlibCompress(rawRows());
    const Bytes adler = adlerTrailer(rawRows());
    // A minimal big-endian TIFF: byte order mark, the number 42, the directory offset 8, and a
    // directory of zero entries.
    const Bytes tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};

    struct Variant {
        std::string name;
        Bytes file;
    };
    // Each file departs from the plain one in a single respect. The one-byte variant splits the
    // stream after its third byte, that is after the two zlib header bytes and one deflate byte,
    // and puts an empty IDAT there. In the dictionary variant 0x20 sets the flag that announces a
    // four-byte dictionary id, and 0x7820 is still a multiple of 31, as the zlib header check
    // requires.
    const std::vector<Variant> variants = {
        {"EXIF segment in a private chunk", insertChunkAfterIhdr(plain, "prVt", exifSegment(tiff))},
        {"ancillary chunks of any content", PngBuilder()
                                                .ihdr(pictureIhdr)
                                                .chunk("gAMA", Bytes{1})
                                                .chunk("iCCP", Bytes{0xFF, 0xFF})
                                                .chunk("eXIf", Bytes{1, 2, 3})
                                                .idat(zlib)
                                                .chunk("tEXt", Bytes{})
                                                .iend()
                                                .bytes()},
        // Every chunk but the five read is skipped, critical or not, wherever it stands.
        {"unknown critical chunk", PngBuilder().ihdr(pictureIhdr).chunk("ABCD", Bytes{9, 9}).idat(zlib).iend().bytes()},
        {"chunk before IHDR", PngBuilder().chunk("teST", Bytes{1}).ihdr(pictureIhdr).idat(zlib).iend().bytes()},
        {"PLTE in truecolour",
         PngBuilder().ihdr(pictureIhdr).chunk("PLTE", Bytes{1, 2, 3, 4, 5, 6}).idat(zlib).iend().bytes()},
        {"IDAT chunks after the stream",
         PngBuilder().ihdr(pictureIhdr).idat(zlib).chunk("IDAT", Bytes{0xDE, 0xAD}).chunk("IDAT", {}).iend().bytes()},
        {"bytes after the Adler-32 in the last IDAT",
         PngBuilder().ihdr(pictureIhdr).idat(cat(zlib, Bytes{1, 2, 3})).iend().bytes()},
        {"bytes after IEND", cat(plain, Bytes{0x00, 0x01, 'I', 'D', 'A', 'T'})},
        {"one-byte IDAT chunks with empty ones between", PngBuilder()
                                                             .ihdr(pictureIhdr)
                                                             .idat(Bytes(zlib.begin(), zlib.begin() + 3), 1)
                                                             .chunk("IDAT", {})
                                                             .idat(Bytes(zlib.begin() + 3, zlib.end()), 1)
                                                             .iend()
                                                             .bytes()},
        // A preset dictionary whose id is the Adler-32 of no bytes: the empty dictionary.
        {"empty preset dictionary",
         PngBuilder()
             .ihdr(pictureIhdr)
             .idat(cat(cat(Bytes{0x78, 0x20, 0, 0, 0, 1}, storedBlock(rawRows(), true)), adler))
             .iend()
             .bytes()},
    };
    // The variant's name goes into the message because all comparisons share this one line.
    for (const Variant& v : variants) EXPECT_EQ(canvasOf(v.file), expected) << v.name;
}

TEST(PngChunkRules, TruecolourTransparencyMayFollowItsPalette) {
    PictureChunks chunks;
    // In a truecolour file the palette is only a suggestion to viewers, so its single entry must
    // leave the pixels as they are.
    chunks.plte = {1, 2, 3};
    // The key holds two bytes per channel, high byte first: 10, 20, 30.
    chunks.trns = {0, 10, 0, 20, 0, 30};  // the first pixel's colour
    const std::vector<std::uint8_t> canvas = canvasOf(pngFile(picture, chunks));
    ASSERT_EQ(canvas.size(), 24u);
    // Two pixels are enough to compare: the first matches the key and becomes all zeros, while the
    // second, 40, 50, 60, doesn't match and stays opaque.
    EXPECT_EQ(std::vector<std::uint8_t>(canvas.begin(), canvas.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 40, 50, 60, 255}));
}

}  // namespace
}  // namespace photocap::testing
