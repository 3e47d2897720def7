// Damaged and malformed files, each against the exact text it must stop with.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "imaging/png_decode/png_decoder.hpp"
#include "support/png_builder.hpp"

namespace photocap::testing {
namespace {

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Works on its own copy, so the caller's bytes stay whole. Sizes passed in must not exceed the
// current one, as resize would otherwise append zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// A 2 x 2 grey picture: two rows of a filter byte and two samples.
const Bytes rows = {0, 10, 20, 0, 30, 40};
// Width, height, bit depth and colour type; the compression, filter and interlace fields keep
// their defaults.
const Ihdr grey2x2{2, 2, 8, 0};

// Wraps any bytes, damaged or not, in an otherwise well-formed file whose chunk checksums fit
// them, so the decoder gets as far as the zlib stream and the rows. A nonzero idatPiece cuts the
// data into IDAT chunks of that many bytes.
Bytes greyFile(const Bytes& zlibData, std::size_t idatPiece = 0) {
    return PngBuilder().ihdr(grey2x2).idat(zlibData, idatPiece).iend().bytes();
}

// The rows in one stored block: byte n of the rows is deflate byte 5 + n.
Bytes storedStream(const Bytes& raw) { return cat({zlibHeader, storedBlock(raw, true), adlerTrailer(raw)}); }

// Signature and IHDR only, with nothing after them.
Bytes ihdrWith(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t type) {
    return PngBuilder().ihdr({width, height, depth, type}).bytes();
}

// Length and type without data or CRC, which lets a case claim a length that the file doesn't
// hold. The length is written high byte first, so 0x80000000 becomes 80 00 00 00. The type must
// have at least four characters.
Bytes chunkHeader(std::uint32_t length, std::string_view type) {
    Bytes out(8);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        out[4 + i] = static_cast<std::uint8_t>(type[i]);
    }
    return out;
}

// The text is the whole message and is compared for equality, so a changed prefix or number fails
// the case as well.
struct Case {
    std::string name;
    Bytes file;
    std::string text;
};

std::vector<Case> headerCases() {
    // The chunks after IHDR are valid, which leaves the header as the only fault in the files that
    // use them.
    const Bytes idat = pngChunk("IDAT", zlibCompress(rows));
    const Bytes iend = pngChunk("IEND", {});
    auto withIhdr = [&](const Ihdr& ihdr) { return PngBuilder().ihdr(ihdr).raw(idat).raw(iend).bytes(); };
    // IHDR data is 13 bytes, so dropping one leaves the 12 that the length case needs. Its chunk
    // is otherwise well formed, with a length field that says 12.
    Bytes ihdr12 = ihdrData(grey2x2);
    ihdr12.pop_back();
    const Bytes goodIhdr = ihdrData(grey2x2);
    // The fifth field is the compression method, where 0 is the only value PNG defines.
    Bytes compressionOne = ihdrData({2, 2, 8, 0, 1});
    // The cuts count from the file's start: 8 + 20 is the signature, the chunk's length and type,
    // and 12 of 13 data bytes; 8 + 8 + 13 + 2 keeps two of the four CRC bytes. For the overflow
    // pair, 2^60 pixels of 8 bytes make 2^63, one more than a signed 64-bit number holds, while
    // one row fewer stays below it. Its bit depth of 3 then shows that dimensions are judged
    // before depth and colour type.
    return {
        {"only the signature", pngFileSignature, "unexpected EOF"},
        {"IHDR cut short", cut(greyFile(zlibCompress(rows)), 8 + 20), "unexpected EOF"},
        {"IHDR of 12 bytes", PngBuilder().chunk("IHDR", ihdr12).raw(idat).raw(iend).bytes(),
         "png: invalid format: bad IHDR length"},
        {"compression method 1", withIhdr({2, 2, 8, 0, 1, 0, 0}), "png: unsupported feature: compression method"},
        {"filter method 1", withIhdr({2, 2, 8, 0, 0, 1, 0}), "png: unsupported feature: filter method"},
        {"interlace method 2", withIhdr({2, 2, 8, 0, 0, 0, 2}), "png: invalid format: invalid interlace method"},
        {"width 0", withIhdr({0, 2, 8, 0}), "png: invalid format: non-positive dimension"},
        {"height 2^31", withIhdr({2, 0x80000000u, 8, 0}), "png: invalid format: non-positive dimension"},
        {"2^30 x 2^30 pixels", withIhdr({1u << 30, 1u << 30, 8, 0}), "png: unsupported feature: dimension overflow"},
        // One row fewer passes the overflow check and meets the next one.
        {"2^30 x (2^30 - 1) pixels", withIhdr({1u << 30, (1u << 30) - 1, 3, 0}),
         "png: unsupported feature: bit depth 3, color type 0"},
        {"bit depth 16 indexed", withIhdr({2, 2, 16, 3}), "png: unsupported feature: bit depth 16, color type 3"},
        {"bit depth 1 truecolour", withIhdr({2, 2, 1, 2}), "png: unsupported feature: bit depth 1, color type 2"},
        {"colour type 5", withIhdr({2, 2, 8, 5}), "png: unsupported feature: bit depth 8, color type 5"},
        {"IHDR CRC", PngBuilder().chunkWithCrc("IHDR", goodIhdr, 0x12345678).raw(idat).raw(iend).bytes(),
         "png: invalid format: invalid checksum"},
        // The fields are judged before the CRC.
        {"IHDR field and CRC", PngBuilder().chunkWithCrc("IHDR", compressionOne, 0).raw(idat).raw(iend).bytes(),
         "png: unsupported feature: compression method"},
        {"IHDR with its CRC cut off", cut(ihdrWith(2, 2, 8, 0), 8 + 8 + 13 + 2), "unexpected EOF"},
    };
}

std::vector<Case> orderCases() {
    const Bytes idat = pngChunk("IDAT", zlibCompress(rows));
    const Bytes iend = pngChunk("IEND", {});
    const Bytes plte = {1, 2, 3, 4, 5, 6};
    // Each row is a filter byte and one byte of pixels, highest bit first: 0x40 holds the indices
    // 0, 1 and 0x80 holds 1, 0. Both fit the two-entry palette above.
    const Bytes palettedRows = zlibCompress(Bytes{0, 0x40, 0, 0x80});  // 2 x 2, 1 bit
    const Ihdr indexed{2, 2, 1, 3};
    const Ihdr rgb{1, 1, 8, 2};
    // A single pixel: the filter byte and three samples.
    const Bytes rgbIdat = pngChunk("IDAT", zlibCompress(Bytes{0, 1, 2, 3}));
    // Three 16-bit values, the length a truecolour key needs, so a case that uses it can fail only
    // by the chunk's place or its repetition.
    const Bytes rgbKey = {0, 1, 0, 2, 0, 3};
    const std::string outOfOrder = "png: invalid format: chunk out of order";
    // The chunks are well formed one by one, with fitting lengths and checksums; only their order,
    // number or absence is wrong. After most misplaced chunks the file goes on normally, so the
    // decoder has to stop at the chunk itself and not at some later damage.
    return {
        {"IDAT before IHDR", PngBuilder().raw(idat).ihdr(grey2x2).raw(idat).raw(iend).bytes(), outOfOrder},
        {"two IHDR", PngBuilder().ihdr(grey2x2).ihdr(grey2x2).raw(idat).raw(iend).bytes(), outOfOrder},
        {"IEND without IDAT", PngBuilder().ihdr(grey2x2).raw(iend).bytes(), outOfOrder},
        {"indexed without PLTE", PngBuilder().ihdr(indexed).idat(palettedRows).iend().bytes(), outOfOrder},
        {"indexed tRNS before PLTE",
         PngBuilder().ihdr(indexed).chunk("tRNS", Bytes{0}).chunk("PLTE", plte).idat(palettedRows).iend().bytes(),
         outOfOrder},
        {"two PLTE",
         PngBuilder().ihdr(indexed).chunk("PLTE", plte).chunk("PLTE", plte).idat(palettedRows).iend().bytes(),
         outOfOrder},
        {"two tRNS", PngBuilder().ihdr(rgb).chunk("tRNS", rgbKey).chunk("tRNS", rgbKey).raw(rgbIdat).raw(iend).bytes(),
         outOfOrder},
        {"truecolour PLTE after tRNS",
         PngBuilder().ihdr(rgb).chunk("tRNS", rgbKey).chunk("PLTE", plte).raw(rgbIdat).raw(iend).bytes(), outOfOrder},
        {"PLTE after IDAT", PngBuilder().ihdr(rgb).raw(rgbIdat).chunk("PLTE", plte).raw(iend).bytes(), outOfOrder},
        {"tRNS after IDAT", PngBuilder().ihdr(rgb).raw(rgbIdat).chunk("tRNS", rgbKey).raw(iend).bytes(), outOfOrder},
    };
}

std::vector<Case> paletteAndTransparencyCases() {
    const Ihdr indexed{2, 2, 1, 3};
    const Bytes palettedRows = zlibCompress(Bytes{0, 0x40, 0, 0x80});
    // Varies only the palette of a 1-bit picture, which may have one or two entries.
    auto indexedWith = [&](const Bytes& plte) {
        return PngBuilder().ihdr(indexed).chunk("PLTE", plte).idat(palettedRows).iend().bytes();
    };
    // Puts one chunk between IHDR and the image data. The raw rows fit the header given with them,
    // so the chunk is the only thing to object to.
    auto withChunk = [](const Ihdr& ihdr, std::string_view type, const Bytes& data, const Bytes& raw) {
        return PngBuilder().ihdr(ihdr).chunk(type, data).idat(zlibCompress(raw)).iend().bytes();
    };
    // Filter byte and one sample. The indexed tRNS case reuses it, with 7 read as a palette index.
    const Bytes greyRow = {0, 7};
    // A palette length has to be a multiple of 3, at least 3, and no more than the bit depth can
    // index: 9 bytes are three entries, one too many for 1 bit, and 771 bytes are 257 entries, one
    // too many for 8. The tRNS chunks in the two alpha types are 2 and 6 bytes long, the right
    // lengths for plain grey and truecolour, so only the colour type can be the reason for
    // refusing them.
    return {
        {"PLTE of 7 bytes", indexedWith(Bytes(7, 1)), "png: invalid format: bad PLTE length"},
        {"PLTE of no entries", indexedWith({}), "png: invalid format: bad PLTE length"},
        {"PLTE of 257 entries", withChunk({1, 1, 8, 3}, "PLTE", Bytes(3 * 257, 1), {0, 0}),
         "png: invalid format: bad PLTE length"},
        {"three entries at 1 bit", indexedWith(Bytes(9, 1)), "png: invalid format: bad PLTE length"},
        {"PLTE in greyscale", withChunk({1, 1, 8, 0}, "PLTE", Bytes(3, 1), greyRow),
         "png: invalid format: PLTE, color type mismatch"},
        {"PLTE in grey with alpha", withChunk({1, 1, 8, 4}, "PLTE", Bytes(3, 1), {0, 7, 8}),
         "png: invalid format: PLTE, color type mismatch"},
        {"grey tRNS of 3 bytes", withChunk({1, 1, 8, 0}, "tRNS", Bytes(3, 0), greyRow),
         "png: invalid format: bad tRNS length"},
        {"truecolour tRNS of 2 bytes", withChunk({1, 1, 8, 2}, "tRNS", Bytes(2, 0), {0, 1, 2, 3}),
         "png: invalid format: bad tRNS length"},
        {"indexed tRNS of 257 bytes",
         PngBuilder()
             .ihdr({1, 1, 8, 3})
             .chunk("PLTE", Bytes(3, 1))
             .chunk("tRNS", Bytes(257, 0))
             .idat(zlibCompress(greyRow))
             .iend()
             .bytes(),
         "png: invalid format: bad tRNS length"},
        {"tRNS in grey with alpha", withChunk({1, 1, 8, 4}, "tRNS", Bytes(2, 0), {0, 7, 8}),
         "png: invalid format: tRNS, color type mismatch"},
        {"tRNS in truecolour with alpha", withChunk({1, 1, 8, 6}, "tRNS", Bytes(6, 0), {0, 1, 2, 3, 4}),
         "png: invalid format: tRNS, color type mismatch"},
    };
}

std::vector<Case> chunkCases() {
    const Bytes good = greyFile(zlibCompress(rows));
    const Bytes idat = pngChunk("IDAT", zlibCompress(rows));
    // An IEND chunk has no data, so it takes 12 bytes: length, type and CRC.
    const std::size_t iendAt = good.size() - 12;
    // The two oversized chunks end right after their header, yet the expected text names the
    // length and not the end of the file: the limit is checked before any data is read. Where a
    // CRC is given by hand, the rest of the file is intact, so a checksum that was skipped would
    // show up as a successful decode.
    return {
        {"IEND of 1 byte", PngBuilder().ihdr(grey2x2).raw(idat).chunk("IEND", Bytes{0}).bytes(),
         "png: invalid format: bad IEND length"},
        {"IEND CRC", PngBuilder().ihdr(grey2x2).raw(idat).chunkWithCrc("IEND", {}, 0).bytes(),
         "png: invalid format: invalid checksum"},
        {"no IEND", cut(good, iendAt), "unexpected EOF"},
        {"IEND cut short", cut(good, good.size() - 2), "unexpected EOF"},
        {"ancillary chunk CRC",
         PngBuilder().ihdr(grey2x2).chunkWithCrc("gAMA", Bytes{0, 0, 0, 1}, 7).raw(idat).iend().bytes(),
         "png: invalid format: invalid checksum"},
        {"skipped chunk longer than 2^31 - 1", PngBuilder().ihdr(grey2x2).raw(chunkHeader(0x80000000u, "tEXt")).bytes(),
         "png: invalid format: Bad chunk length: 2147483648"},
        {"skipped chunk cut short",
         PngBuilder().ihdr(grey2x2).raw(chunkHeader(100, "tEXt")).raw(Bytes(50, 'a')).bytes(), "unexpected EOF"},
        // After a complete stream further IDAT chunks are skipped, with the same length rule.
        {"trailing IDAT longer than 2^31 - 1",
         PngBuilder().ihdr(grey2x2).raw(idat).raw(chunkHeader(0xFFFFFFFFu, "IDAT")).bytes(),
         "png: invalid format: Bad chunk length: 4294967295"},
        {"trailing IDAT CRC", PngBuilder().ihdr(grey2x2).raw(idat).chunkWithCrc("IDAT", Bytes{1, 2}, 0).iend().bytes(),
         "png: invalid format: invalid checksum"},
        {"only IDAT's CRC", PngBuilder().ihdr(grey2x2).chunkWithCrc("IDAT", zlibCompress(rows), 0).iend().bytes(),
         "png: invalid format: invalid checksum"},
    };
}

std::vector<Case> rowCases() {
    const Bytes compressed = zlibCompress(rows);
    // The IHDR chunk takes 4 + 4 + 13 + 4 = 25 bytes, so the first IDAT data byte is at index 41.
    const std::size_t idatData = 8 + 25 + 8;  // signature, IHDR, IDAT length and type
    // Eight bytes of the stored stream are the zlib header, the five-byte block header and the
    // first row's filter byte. The first chunk therefore ends before any row is complete.
    Bytes twoChunks = greyFile(storedStream(rows), 8);
    // The CRC follows the eight data bytes, at index 49. Flipping one bit leaves the image data
    // itself intact.
    twoChunks[idatData + 8] ^= 1;  // the first IDAT chunk's CRC
    // Two rows of three bytes are exactly six, so both a whole extra row and a single extra byte
    // count as too much. Data that runs out gives the same text wherever it stops: in the zlib
    // header, in the deflate data or inside the chunk. Six bytes off the end of the compressed
    // stream remove the four of the Adler-32 and two of deflate data. A chunk of another type ends
    // the image data, so the full stream in the later IDAT can't complete the rows.
    return {
        {"filter type 5", greyFile(zlibCompress(Bytes{5, 10, 20, 0, 30, 40})), "png: invalid format: bad filter type"},
        {"a row too many", greyFile(zlibCompress(Bytes{0, 10, 20, 0, 30, 40, 0, 50, 60})),
         "png: invalid format: too much pixel data"},
        {"a byte too many", greyFile(zlibCompress(Bytes{0, 10, 20, 0, 30, 40, 0})),
         "png: invalid format: too much pixel data"},
        {"a row missing", greyFile(zlibCompress(Bytes{0, 10, 20})), "png: invalid format: not enough pixel data"},
        {"zlib data cut", greyFile(cut(compressed, compressed.size() - 6)),
         "png: invalid format: not enough pixel data"},
        {"file cut inside IDAT", cut(greyFile(compressed), idatData + 4), "png: invalid format: not enough pixel data"},
        {"empty IDAT", greyFile({}), "png: invalid format: not enough pixel data"},
        {"zlib header cut", greyFile(Bytes{0x78}), "png: invalid format: not enough pixel data"},
        {"another chunk between IDATs",
         PngBuilder()
             .ihdr(grey2x2)
             .idat(cut(storedStream(rows), 8))
             .chunk("tEXt", Bytes{'a', 0, 'b'})
             .idat(storedStream(rows))
             .iend()
             .bytes(),
         "png: invalid format: not enough pixel data"},
        {"IDAT CRC before the rows are in", twoChunks, "png: invalid format: invalid checksum"},
        // Row 0 is complete and faulty before the deflate fault behind it is reached.
        {"bad filter before a deflate fault",
         greyFile(cat({zlibHeader, storedBlock(Bytes{9, 1, 2}, false), Bytes{0x07}})),
         "png: invalid format: bad filter type"},
    };
}

std::vector<Case> zlibCases() {
    // The bare deflate data lets the cases below put their own zlib header in front of it.
    const Bytes deflated = [] {
        Bytes z = zlibCompress(rows);
        return Bytes(z.begin() + 2, z.end());  // without the zlib header
    }();
    // The last byte belongs to the Adler-32, so the rows still inflate correctly and only the
    // checksum disagrees.
    Bytes wrongAdler = storedStream(rows);
    wrongAdler.back() ^= 1;
    // One row where the picture needs two. The bad checksum is met while rows are still being
    // read, and it is reported ahead of the row that never comes.
    const Bytes threeBytes = {0, 10, 20};
    Bytes shortWrongAdler = storedStream(threeBytes);
    shortWrongAdler.back() ^= 1;
    // The first block isn't marked final, so the decoder goes on to 0x07, whose low three bits
    // announce a final block of the reserved type 3. Five header bytes and six row bytes come
    // before it, which makes it deflate byte 12.
    const Bytes rowsThenFault = cat({zlibHeader, storedBlock(rows, false), Bytes{0x07}});
    // The prefix tells when a fault was met: while rows are being read the zlib or flate text
    // stands alone, and after the last row it follows "png: invalid format:". A header's two bytes
    // must form a multiple of 31. 0x789D breaks that, while 0x7709 and 0x881C keep it, so those
    // fail by method and window size. In the stored block, the complement of length 6 is F9 FF;
    // the FE in its place is the fifth byte.
    return {
        {"header check", greyFile(cat({Bytes{0x78, 0x9D}, deflated})), "zlib: invalid header"},
        {"method 7", greyFile(cat({Bytes{0x77, 0x09}, deflated})), "zlib: invalid header"},
        {"window of 64 KiB", greyFile(cat({Bytes{0x88, 0x1C}, deflated})), "zlib: invalid header"},
        {"preset dictionary", greyFile(cat({Bytes{0x78, 0x20, 0x12, 0x34, 0x56, 0x78}, deflated})),
         "zlib: invalid dictionary"},
        {"dictionary id cut", greyFile(Bytes{0x78, 0x20, 0x00, 0x00}), "png: invalid format: not enough pixel data"},
        {"Adler-32 after the rows", greyFile(wrongAdler), "png: invalid format: zlib: invalid checksum"},
        {"Adler-32 of a short stream", greyFile(shortWrongAdler), "zlib: invalid checksum"},
        {"Adler-32 missing", greyFile(cut(storedStream(rows), 2 + 5 + 6 + 2)), "png: invalid format: unexpected EOF"},
        {"no final block after the rows", greyFile(cat({zlibHeader, storedBlock(rows, false)})),
         "png: invalid format: unexpected EOF"},
        // Offsets count deflate bytes after the zlib header, up to the one that shows the fault.
        {"block type 3", greyFile(cat({zlibHeader, Bytes{0x07}})), "flate: corrupt input before offset 1"},
        {"stored block NLEN", greyFile(cat({zlibHeader, Bytes{0x01, 0x06, 0x00, 0xF9, 0xFE}, rows})),
         "flate: corrupt input before offset 5"},
        // Fixed codes: length 3 at distance 1 with nothing written yet.
        {"distance too far back", greyFile(cat({zlibHeader, Bytes{0x03, 0x02}})),
         "flate: corrupt input before offset 2"},
        {"fault after the rows", greyFile(rowsThenFault), "png: invalid format: flate: corrupt input before offset 12"},
        {"fault after the rows, one-byte chunks", greyFile(rowsThenFault, 1),
         "png: invalid format: flate: corrupt input before offset 12"},
    };
}

std::vector<Case> sizeCases() {
    // Inflates to a lone filter byte, so a picture that passes the size check then runs out of
    // pixel data.
    const Bytes idat = pngChunk("IDAT", zlibCompress(Bytes{0}));
    auto withIhdr = [&](const Ihdr& ihdr) { return PngBuilder().ihdr(ihdr).raw(idat).iend().bytes(); };
    // Both limits come to 2^30 bytes: 2^28 pixels of 4 bytes or 2^27 of 8. The 144000000 pixels of
    // a 12000 x 12000 picture lie between the two, so the 16-bit file is refused for its size
    // while the 8-bit one gets as far as its rows. The last case ends in 0x00 where the PNG
    // signature has 0x0A.
    return {
        {"beyond the canvas limit", withIhdr({20000, 20000, 8, 0}),
         "image: picture of 20000x20000 pixels is larger than the limit of 268435456 pixels"},
        // 8 bytes a pixel: half as many pixels fit the same memory.
        {"16-bit RGBA beyond its limit", withIhdr({12000, 12000, 16, 6}),
         "image: picture of 12000x12000 pixels is larger than the limit of 134217728 pixels"},
        {"8-bit RGBA of that size is within the limit", withIhdr({12000, 12000, 8, 6}),
         "png: invalid format: not enough pixel data"},
        {"no signature", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00}, "image: unknown format"},
    };
}

// Runs a whole table through the decoder. Failures are non-fatal and carry the case's name, so one
// wrong text doesn't hide the cases after it.
void expectTexts(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The error may only be read when decoding failed, so a file that decodes is reported on
        // its own branch, together with the text it was expected to give.
        auto picture = imaging::decodePng(c.file);
        if (picture) {
            ADD_FAILURE() << c.name << ": decoded, expected \"" << c.text << "\"";
        } else {
            EXPECT_EQ(picture.error().text, c.text) << c.name;
        }
    }
}

// Each table is built inside its test, after the constants at namespace scope are ready, and the
// test's name tells which layer of the format a failure belongs to.
TEST(PngCorruptInput, Header) { expectTexts(headerCases()); }
TEST(PngCorruptInput, ChunkOrder) { expectTexts(orderCases()); }
TEST(PngCorruptInput, PaletteAndTransparency) { expectTexts(paletteAndTransparencyCases()); }
TEST(PngCorruptInput, ChunkLayer) { expectTexts(chunkCases()); }
TEST(PngCorruptInput, Rows) { expectTexts(rowCases()); }
TEST(PngCorruptInput, ZlibStream) { expectTexts(zlibCases()); }
TEST(PngCorruptInput, SizeLimits) { expectTexts(sizeCases()); }

// The offset belongs to the data, not to how it is cut into chunks: a stream inflated in bulk
// from one IDAT chunk and the same stream in chunks of 1 and 7 bytes give the same text, for
// damage anywhere in a real compressed picture.
TEST(PngCorruptInput, DeflateFaultOffsetIgnoresChunking) {
    SampleImage image{40, 30, 8, 2, {}};
    // Values stay below 251, and the i / 97 term shifts the sequence every 97 samples, so the 3600
    // samples have structure without being one plain repetition.
    for (std::size_t i = 0; i < 40 * 30 * 3; ++i) image.samples.push_back(std::uint16_t((i * 7 + i / 97) % 251));
    const Ihdr ihdr{40, 30, 8, 2};
    const Bytes good = zlibCompress(filteredRows(image, false, RowFilter::cycle), 9);
    int faults = 0;
    // Starts behind the two-byte zlib header and stops before the four Adler-32 bytes, so the
    // damage always falls on deflate data. Steps of three keep the number of decodes down.
    for (std::size_t at = 2; at + 4 < good.size(); at += 3) {
        // 0xFF inverts the whole byte, 0x10 a single bit.
        for (std::uint8_t flip : {std::uint8_t{0xFF}, std::uint8_t{0x10}}) {
            Bytes damaged = good;
            damaged[at] ^= flip;
            auto whole = imaging::decodePng(PngBuilder().ihdr(ihdr).idat(damaged).iend().bytes());
            // Damaged data may still inflate and fail later, at a filter byte or a checksum for
            // instance. Only faults that carry a deflate offset are compared.
            if (whole || whole.error().text.find("corrupt input") == std::string::npos) continue;
            ++faults;
            for (std::size_t piece : {1, 7}) {
                auto split = imaging::decodePng(PngBuilder().ihdr(ihdr).idat(damaged, piece).iend().bytes());
                // Fatal, because the next line reads an error that exists only if decoding failed.
                ASSERT_FALSE(split);
                EXPECT_EQ(split.error().text, whole.error().text) << "byte " << at << " ^ " << int{flip} << ", pieces of "
                                                                  << piece;
            }
        }
    }
    // Enough of the damage must reach the deflate decoder for this to mean anything.
    EXPECT_GT(faults, 20);
}

}  // namespace
}  // namespace photocap::testing
