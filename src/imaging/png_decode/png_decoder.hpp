#pragma once
// PNG decoding into the picture model that the colour type, the bit depth and tRNS call for.

#include <cstdint>
#include <span>

#include "error.hpp"
#include "imaging/picture/picture.hpp"

namespace photocap::imaging {

// Decodes a whole PNG file held in memory, beginning with its signature. Every chunk's CRC is
// verified; only IHDR, PLTE, tRNS, IDAT and IEND are read, everything else is skipped.
Result<Picture> decodePng(std::span<const std::uint8_t> file);

}  // namespace photocap::imaging
