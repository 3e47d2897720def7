/*
 * Builds PNG files from plain sample values or from hand-made chunks. For a whole picture, rows
 * are packed to the file's bit depth, filtered against the row above, compressed as one zlib
 * stream and cut into IDAT chunks. The builder appends to a single byte vector that starts with
 * the signature, and every chunk passes through the same length, type, data and CRC layout. It
 * checks neither chunk order nor content, so callers can also produce broken files on purpose.
 */
#include "support/png_builder.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace photocap::testing {
namespace {

void putBigEndian32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void append(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// One row of samples packed as the file stores them: big-endian at 16 bits, most significant
// bits first below 8.
Bytes packRow(const SampleImage& image, const std::vector<std::uint32_t>& xs, std::uint32_t y) {
    const unsigned channels = image.channels();
    const unsigned depth = image.bitDepth;
    // Adding 7 rounds up to whole bytes: five 2-bit samples are 10 bits and take 2 bytes. The zero
    // fill leaves the spare bits clear and lets the OR below build up each byte.
    Bytes row((xs.size() * channels * depth + 7) / 8, 0);
    std::size_t bit = 0;
    for (std::uint32_t x : xs) {
        for (unsigned c = 0; c < channels; ++c) {
            const std::uint16_t v = image.samples[(std::size_t{y} * image.width + x) * channels + c];
            if (depth == 16) {
                row[bit / 8] = static_cast<std::uint8_t>(v >> 8);
                row[bit / 8 + 1] = static_cast<std::uint8_t>(v);
            } else if (depth == 8) {
                row[bit / 8] = static_cast<std::uint8_t>(v);
            } else {
                // Places the sample below those already in the byte: at depth 2 the second sample
                // has bit = 2 and shifts by 8 - 2 - 2 = 4. A value of 2^depth or more would spill
                // into its neighbour.
                row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - depth - bit % 8));
            }
            bit += depth;
        }
    }
    return row;
}

// Picks the neighbour closest to a + b - c, ties going to left, then up. For 10, 20 and 15 the
// estimate is 15, so c wins with distance 0.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

// Predicts from unfiltered bytes in both rows, as a reader has them restored by then. `above` must
// be at least as long as `row`; neighbours left of the first pixel count as 0.
Bytes filterRow(std::uint8_t type, const Bytes& row, const Bytes& above, std::size_t distance) {
    Bytes out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i >= distance ? row[i - distance] : 0;
        const int up = above[i];
        const int upperLeft = i >= distance ? above[i - distance] : 0;
        int predictor = 0;
        switch (type) {
            case 1: predictor = left; break;
            case 2: predictor = up; break;
            // The sum is formed in int, so 255 + 255 does not wrap before halving.
            case 3: predictor = (left + up) / 2; break;
            case 4: predictor = paeth(left, up, upperLeft); break;
            default: break;
        }
        // The difference is kept modulo 256: 3 - 5 is stored as 254, and a reader's addition wraps
        // back to 3.
        out[i] = static_cast<std::uint8_t>(row[i] - predictor);
    }
    return out;
}

unsigned SampleImage::channels() const {
    switch (colourType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        // Covers greyscale and palette indices, both one sample per pixel.
        default: return 1;
    }
}

std::uint32_t pngCrc(std::string_view type, std::span<const std::uint8_t> data) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // crc32() takes a null buffer as a request for the initial value, so no data means no call.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    return static_cast<std::uint32_t>(crc);
}

Bytes pngChunkWithCrc(std::string_view type, std::span<const std::uint8_t> data, std::uint32_t crc) {
    if (type.size() != 4) throw std::invalid_argument("a chunk type has four letters");
    Bytes out;
    // The length counts the data alone, not the type or the CRC.
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    append(out, data);
    putBigEndian32(out, crc);
    return out;
}

Bytes pngChunk(std::string_view type, std::span<const std::uint8_t> data) {
    return pngChunkWithCrc(type, data, pngCrc(type, data));
}

Bytes ihdrData(const Ihdr& ihdr) {
    Bytes out;
    putBigEndian32(out, ihdr.width);
    putBigEndian32(out, ihdr.height);
    out.insert(out.end(), {ihdr.bitDepth, ihdr.colourType, ihdr.compression, ihdr.filter, ihdr.interlace});
    return out;
}

Bytes zlibCompress(std::span<const std::uint8_t> raw, int level) {
    // compressBound gives the worst-case size; compress2 then replaces it with the real one, to
    // which the buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

Bytes storedBlock(std::span<const std::uint8_t> raw, bool final) {
    if (raw.size() > 0xFFFF) throw std::invalid_argument("a stored block holds at most 65535 bytes");
    const auto len = static_cast<std::uint16_t>(raw.size());
    // LEN and its complement are stored low byte first, unlike PNG's own numbers: 5 bytes of data
    // give 05 00 FA FF.
    const auto nlen = static_cast<std::uint16_t>(~len);
    Bytes out = {static_cast<std::uint8_t>(final ? 1 : 0), static_cast<std::uint8_t>(len),
                 static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(nlen),
                 static_cast<std::uint8_t>(nlen >> 8)};
    append(out, raw);
    return out;
}

Bytes adlerTrailer(std::span<const std::uint8_t> raw) {
    Bytes out;
    // The inner call returns Adler-32's starting value 1, so empty input yields 00 00 00 01.
    putBigEndian32(
        out, static_cast<std::uint32_t>(adler32(adler32(0L, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()))));
    return out;
}

PngBuilder::PngBuilder() : bytes_(pngFileSignature) {}

PngBuilder& PngBuilder::ihdr(const Ihdr& fields) { return chunk("IHDR", ihdrData(fields)); }

PngBuilder& PngBuilder::chunk(std::string_view type, std::span<const std::uint8_t> data) {
    append(bytes_, pngChunk(type, data));
    return *this;
}

PngBuilder& PngBuilder::chunkWithCrc(std::string_view type, std::span<const std::uint8_t> data, std::uint32_t crc) {
    append(bytes_, pngChunkWithCrc(type, data, crc));
    return *this;
}

PngBuilder& PngBuilder::raw(std::span<const std::uint8_t> bytes) {
    append(bytes_, bytes);
    return *this;
}

PngBuilder& PngBuilder::idat(std::span<const std::uint8_t> zlibData, std::size_t pieceSize) {
    // A piece size of 0 would never advance the loop, and empty data would write no IDAT at all;
    // both give exactly one chunk here. Otherwise 10 bytes in pieces of 4 become chunks of 4, 4
    // and 2.
    if (pieceSize == 0 || zlibData.empty()) return chunk("IDAT", zlibData);
    for (std::size_t i = 0; i < zlibData.size(); i += pieceSize) {
        chunk("IDAT", zlibData.subspan(i, std::min(pieceSize, zlibData.size() - i)));
    }
    return *this;
}

PngBuilder& PngBuilder::iend() { return chunk("IEND", {}); }

Bytes filteredRows(const SampleImage& image, bool interlaced, RowFilter filter) {
    struct PassStep {
        std::uint32_t x0, y0, dx, dy;
    };
    // The seven Adam7 passes as first column and row, then steps; without interlacing one pass
    // visits each pixel.
    const std::vector<PassStep> passes =
        interlaced ? std::vector<PassStep>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<PassStep>{{0, 0, 1, 1}};
    // Below 8 bits per pixel the division gives 0, but filters work on whole bytes, so the
    // distance is at least 1. RGB at 16 bits gives 3 * 16 / 8 = 6.
    const std::size_t distance = std::max<std::size_t>(1, image.channels() * image.bitDepth / 8);
    Bytes out;
    // Counts on across passes, so short passes still vary the filter: an interlaced 8x8 picture
    // has 15 rows and uses each of the five filters three times.
    std::size_t rowNumber = 0;
    for (const PassStep& pass : passes) {
        std::vector<std::uint32_t> xs;
        for (std::uint32_t x = pass.x0; x < image.width; x += pass.dx) xs.push_back(x);
        // A pass without columns writes nothing, not even filter bytes. At width 1 this drops the
        // passes that start at column 4, 2 or 1.
        if (xs.empty()) continue;
        Bytes above;
        for (std::uint32_t y = pass.y0; y < image.height; y += pass.dy) {
            Bytes row = packRow(image, xs, y);
            // `above` starts empty in each pass, so its first row is filtered against zeros rather
            // than the last row of the previous pass.
            if (above.empty()) above.assign(row.size(), 0);
            const auto type = static_cast<std::uint8_t>(filter == RowFilter::cycle ? rowNumber % 5 : unsigned(filter));
            out.push_back(type);
            append(out, filterRow(type, row, above, distance));
            above = row;
            ++rowNumber;
        }
    }
    return out;
}

Bytes pngFile(const SampleImage& image, const PictureChunks& chunks) {
    PngBuilder builder;
    builder.ihdr({image.width, image.height, image.bitDepth, image.colourType, 0, 0,
                  static_cast<std::uint8_t>(chunks.interlaced ? 1 : 0)});
    // PNG requires the palette before tRNS, and both before the first IDAT.
    if (!chunks.plte.empty()) builder.chunk("PLTE", chunks.plte);
    if (!chunks.trns.empty()) builder.chunk("tRNS", chunks.trns);
    builder.idat(zlibCompress(filteredRows(image, chunks.interlaced, chunks.filter)), chunks.idatPiece);
    builder.iend();
    return builder.bytes();
}

Bytes exifSegment(std::span<const std::uint8_t> tiff) {
    // The two marker bytes are not counted: 20 TIFF bytes give 2 + 6 + 20 = 28, written as 00 1C.
    const std::size_t length = 2 + 6 + tiff.size();  // the length counts itself
    if (length > 0xFFFF) throw std::invalid_argument("an APP1 segment holds at most 65533 bytes");
    Bytes out = {
        0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 'E', 'x', 'i', 'f',
        0,    0};
    append(out, tiff);
    return out;
}

Bytes insertChunkAfterIhdr(std::span<const std::uint8_t> png, std::string_view type,
                           std::span<const std::uint8_t> data) {
    // Signature, then IHDR: 4 + 4 + 13 + 4 bytes.
    constexpr std::size_t afterIhdr = 8 + 25;
    if (png.size() < afterIhdr) throw std::invalid_argument("no IHDR to insert after");
    // The bytes on either side are copied unchanged; each CRC covers only its own chunk, so none
    // needs recomputing.
    Bytes out(png.begin(), png.begin() + afterIhdr);
    append(out, pngChunk(type, data));
    out.insert(out.end(), png.begin() + afterIhdr, png.end());
    return out;
}

}  // namespace photocap::testing
