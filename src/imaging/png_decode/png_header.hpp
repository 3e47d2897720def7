#pragma once
// The three chunks that describe the picture before its data: IHDR, PLTE and tRNS.

#include <array>
#include <cstdint>
#include <span>

#include "error.hpp"
#include "imaging/png_decode/png_chunk.hpp"

namespace photocap::imaging::png {

enum class ColourType : std::uint8_t {
    grey = 0,
    truecolour = 2,
    indexed = 3,
    greyAlpha = 4,
    truecolourAlpha = 6,
};

struct ImageHeader {
    std::uint32_t width = 0, height = 0;
    unsigned bitDepth = 0;
    ColourType colourType = ColourType::grey;
    bool interlaced = false;

    unsigned channels() const;
    unsigned bitsPerPixel() const { return channels() * bitDepth; }
    // Bytes from one pixel to the same sample of the previous one, as the filters count: at least 1.
    unsigned filterDistance() const { return bitsPerPixel() < 8 ? 1 : bitsPerPixel() / 8; }
    // Bytes of one row of `pixels` pixels, without its filter byte.
    std::uint64_t rowBytes(std::uint64_t pixels) const { return (pixels * bitsPerPixel() + 7) / 8; }
};

// Checks an IHDR chunk's length and fields, in that order; its CRC is left to the caller, so
// that a faulty field is reported before a damaged checksum.
Result<ImageHeader> parseImageHeader(std::span<const std::uint8_t> file, const Chunk& chunk);

// Straight RGBA for all 256 indices: opaque black wherever PLTE does not reach, so an index
// beyond the palette needs no check.
struct Palette {
    std::array<std::array<std::uint8_t, 4>, 256> colours;
    Palette() {
        for (auto& c : colours) c = {0, 0, 0, 255};
    }
};

// Reads PLTE into `palette` for indexed colour, checks and ignores it for truecolour, refuses it
// for greyscale. The CRC is left to the caller.
Result<> parsePalette(std::span<const std::uint8_t> file, const Chunk& chunk, const ImageHeader& header,
                      Palette& palette);

// The transparent colour of a greyscale or truecolour picture, as stored: grey in bytes 0-1,
// red, green and blue in bytes 0-1, 2-3 and 4-5.
struct ColourKey {
    bool present = false;
    std::array<std::uint8_t, 6> bytes{};
};

// Reads tRNS: the alpha of palette entries, or the colour key. The CRC is left to the caller.
Result<> parseTransparency(std::span<const std::uint8_t> file, const Chunk& chunk, const ImageHeader& header,
                           Palette& palette, ColourKey& key);

}  // namespace photocap::imaging::png
