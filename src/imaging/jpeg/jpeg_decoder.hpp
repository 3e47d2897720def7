#pragma once
// JPEG decoding: baseline, extended sequential and progressive Huffman-coded pictures of 8-bit
// precision with 1, 3 or 4 components, straight into the canvas.

#include <cstdint>
#include <span>

#include "error.hpp"
#include "imaging/picture/decode_progress.hpp"
#include "imaging/picture/picture.hpp"

namespace photocap::imaging {

// `file` is the whole file, beginning with FF D8. The picture is always the Canvas alternative:
// the colour formulas of the grey, YCbCr, RGB and CMYK models are applied row by row as the scans
// are decoded, so no full-size intermediate picture exists. Width or height 0 give an empty canvas.
// `progress`, when given, is told of the canvas rows as they are finished. The canvas takes over
// the block of `reused` where the sizes allow (Canvas::allocate).
Result<Picture> decodeJpeg(std::span<const std::uint8_t> file, DecodeProgress* progress = nullptr,
                           Canvas reused = {});

}  // namespace photocap::imaging
