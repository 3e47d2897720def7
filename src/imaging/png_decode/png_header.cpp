/*
 * Turns the payloads of three chunks into the settings that the pixel code works from.
 * parseImageHeader has to come first, because both other parsers judge their chunk by the colour
 * type it delivers, and parsePalette by the bit depth as well. PLTE must be read before tRNS:
 * parsePalette writes alpha 255 with each colour and would wipe out alphas set earlier. Each
 * parser checks the chunk's length before it reads the data, and hands failures back as error
 * results.
 */
#include "imaging/png_decode/png_header.hpp"

#include <string>

#include "imaging/png_decode/png_decode_errors.hpp"
#include "byte_view.hpp"

namespace photocap::imaging::png {
namespace {

constexpr std::uint32_t ihdrLength = 13;

// Takes the raw byte from the file, so an unknown type such as 1 or 5 ends in the default and is
// refused before parseImageHeader casts it to ColourType. Depths below 8 exist only for the
// single-channel types 0 and 3.
bool validDepth(unsigned depth, unsigned colourType) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

}  // namespace

unsigned ImageHeader::channels() const {
    switch (colourType) {
        case ColourType::grey:
        case ColourType::indexed: return 1;
        case ColourType::greyAlpha: return 2;
        case ColourType::truecolour: return 3;
        case ColourType::truecolourAlpha: return 4;
    }
    return 1;
}

Result<ImageHeader> parseImageHeader(std::span<const std::uint8_t> file, const Chunk& chunk) {
    // With exactly 13 bytes, the fixed offsets 0 to 12 read below all lie inside the chunk.
    if (chunk.length != ihdrLength) return pngDecodeFailure(PngDecodeError::badIhdrLength);
    auto data = chunkData(file, chunk);
    if (!data) return std::unexpected(data.error());
    const ByteView fields(*data);
    const std::uint8_t depth = fields.u8(8), colourType = fields.u8(9), interlace = fields.u8(12);
    if (fields.u8(10) != 0) return pngDecodeFailure(PngDecodeError::compressionMethod);
    if (fields.u8(11) != 0) return pngDecodeFailure(PngDecodeError::filterMethod);
    if (interlace > 1) return pngDecodeFailure(PngDecodeError::invalidInterlaceMethod);

    // Read as signed 32-bit values, so anything from 2^31 on is as non-positive as 0.
    const auto width = static_cast<std::int32_t>(fields.u32(0));
    const auto height = static_cast<std::int32_t>(fields.u32(4));
    if (width <= 0 || height <= 0) return pngDecodeFailure(PngDecodeError::nonPositiveDimension);
    // Up to 8 bytes per pixel must stay countable in 63 bits.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >= std::uint64_t{1} << 60) {
        // Both sides are below 2^31 here, so their product stays under 2^62 and cannot wrap before
        // it is compared.
        return pngDecodeFailure(PngDecodeError::dimensionOverflow);
    }
    if (!validDepth(depth, colourType)) {
        return pngDecodeFailure(PngDecodeError::depthAndColourType, {std::to_string(depth), std::to_string(colourType)});
    }

    ImageHeader header;
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bitDepth = depth;
    header.colourType = static_cast<ColourType>(colourType);
    header.interlaced = interlace == 1;
    return header;
}

Result<> parsePalette(std::span<const std::uint8_t> file, const Chunk& chunk, const ImageHeader& header,
                      Palette& palette) {
    const std::uint32_t entries = chunk.length / 3;
    // At 4 bits at most 16 entries (48 bytes) pass; at 16 bits only the limit of 256 counts. That
    // limit also keeps the index i below within the 256-entry table.
    if (chunk.length % 3 != 0 || entries == 0 || entries > 256 ||
        (header.bitDepth < 16 && entries > (1u << header.bitDepth))) {
        return pngDecodeFailure(PngDecodeError::badPlteLength);
    }
    auto data = chunkData(file, chunk);
    if (!data) return std::unexpected(data.error());
    const ByteView colours(*data);
    switch (header.colourType) {
        case ColourType::indexed:
            for (std::uint32_t i = 0; i < entries; ++i) {
                palette.colours[i] = {colours.u8(3 * i), colours.u8(3 * i + 1), colours.u8(3 * i + 2), 255};
            }
            return {};
        case ColourType::truecolour:
        case ColourType::truecolourAlpha:
            // A suggested palette for limited displays: it changes nothing here.
            return {};
        default: return pngDecodeFailure(PngDecodeError::plteColorTypeMismatch);
    }
}

Result<> parseTransparency(std::span<const std::uint8_t> file, const Chunk& chunk, const ImageHeader& header,
                           Palette& palette, ColourKey& key) {
    std::uint32_t expected = 0;
    switch (header.colourType) {
        case ColourType::indexed:
            if (chunk.length > 256) return pngDecodeFailure(PngDecodeError::badTrnsLength);
            // The number of alphas is free from 0 to 256, so the common length check below is made
            // to pass.
            expected = chunk.length;
            break;
        case ColourType::grey: expected = 2; break;
        case ColourType::truecolour: expected = 6; break;
        default: return pngDecodeFailure(PngDecodeError::trnsColorTypeMismatch);
    }
    if (chunk.length != expected) return pngDecodeFailure(PngDecodeError::badTrnsLength);
    auto data = chunkData(file, chunk);
    if (!data) return std::unexpected(data.error());
    const ByteView values(*data);
    if (header.colourType == ColourType::indexed) {
        // Entries beyond PLTE that tRNS still reaches stay black, with the alpha given here.
        for (std::uint32_t i = 0; i < chunk.length; ++i) palette.colours[i][3] = values.u8(i);
        return {};
    }
    // Set only once the length and the data are good, so a failed call leaves the key absent.
    // sampleLayoutOf chooses between keyed and plain layouts by this flag.
    key.present = true;
    for (std::uint32_t i = 0; i < chunk.length; ++i) key.bytes[i] = values.u8(i);
    return {};
}

}  // namespace photocap::imaging::png
