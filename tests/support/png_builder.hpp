#pragma once
// PNG files built byte by byte for tests: chunks with right or wrong CRCs, any IHDR, PLTE and
// tRNS, zlib data of given rows, and pictures made from plain sample values.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/picture/png_signature.hpp"

namespace photocap::testing {

using Bytes = std::vector<std::uint8_t>;

inline const Bytes pngFileSignature(imaging::png::signature.begin(), imaging::png::signature.end());

// The CRC of a chunk: over its type and data.
std::uint32_t pngCrc(std::string_view type, std::span<const std::uint8_t> data);

// A whole chunk: length, type, data and the right CRC.
Bytes pngChunk(std::string_view type, std::span<const std::uint8_t> data);
// The same with the given CRC in place of the right one.
Bytes pngChunkWithCrc(std::string_view type, std::span<const std::uint8_t> data, std::uint32_t crc);

struct Ihdr {
    std::uint32_t width = 1, height = 1;
    std::uint8_t bitDepth = 8, colourType = 0;
    std::uint8_t compression = 0, filter = 0, interlace = 0;
};
Bytes ihdrData(const Ihdr& ihdr);

// One row filtered by PNG filter `type` (0 to 4) against the row above, written out plainly;
// `distance` is the bytes per pixel, at least 1.
Bytes filterRow(std::uint8_t type, const Bytes& row, const Bytes& above, std::size_t distance);

// A zlib stream of `raw`.
Bytes zlibCompress(std::span<const std::uint8_t> raw, int level = 6);

// Deflate data in stored blocks, so every byte's place in the stream is known: a block header
// byte (final or not), LEN, NLEN, then `raw`.
Bytes storedBlock(std::span<const std::uint8_t> raw, bool final);
// The two header bytes 78 01 (no preset dictionary).
inline const Bytes zlibHeader = {0x78, 0x01};
// The Adler-32 of `raw`, big-endian, as it ends a zlib stream.
Bytes adlerTrailer(std::span<const std::uint8_t> raw);

// A file put together chunk by chunk, behind the signature.
class PngBuilder {
public:
    PngBuilder();
    PngBuilder& ihdr(const Ihdr& ihdr);
    PngBuilder& chunk(std::string_view type, std::span<const std::uint8_t> data);
    PngBuilder& chunkWithCrc(std::string_view type, std::span<const std::uint8_t> data, std::uint32_t crc);
    // Any bytes, such as a chunk whose length field lies.
    PngBuilder& raw(std::span<const std::uint8_t> bytes);
    // `zlibData` in IDAT chunks of at most `pieceSize` bytes each (one chunk when 0).
    PngBuilder& idat(std::span<const std::uint8_t> zlibData, std::size_t pieceSize = 0);
    PngBuilder& iend();
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Picture content as plain numbers: `channels` samples per pixel in row order, each below
// 2^bitDepth (palette indices for colour type 3).
struct SampleImage {
    std::uint32_t width = 0, height = 0;
    std::uint8_t bitDepth = 8, colourType = 0;
    std::vector<std::uint16_t> samples;
    unsigned channels() const;
};

// Which filter the rows get; `cycle` gives row n the filter n mod 5, so one picture has them all.
enum class RowFilter : std::uint8_t { none, sub, up, average, paeth, cycle };

// The image data before compression: every row of every pass with its filter byte.
Bytes filteredRows(const SampleImage& image, bool interlaced, RowFilter filter);

struct PictureChunks {
    bool interlaced = false;
    RowFilter filter = RowFilter::cycle;
    Bytes plte, trns;           // written when not empty, PLTE first
    std::size_t idatPiece = 0;  // split the zlib stream into IDAT chunks of this size
};

// A complete, valid file of `image`.
Bytes pngFile(const SampleImage& image, const PictureChunks& chunks = {});

// A JPEG-style APP1 segment, as an EXIF search finds it: FF E1, the big-endian length, "Exif",
// two zero bytes, then the TIFF bytes.
Bytes exifSegment(std::span<const std::uint8_t> tiff);

// `png` with one more chunk right after IHDR, e.g. a private ancillary "prVt" chunk holding an
// exifSegment.
Bytes insertChunkAfterIhdr(std::span<const std::uint8_t> png, std::string_view type,
                           std::span<const std::uint8_t> data);

}  // namespace photocap::testing
