#pragma once
// JPEG decoding: baseline, extended sequential and progressive Huffman-coded pictures of 8-bit
// precision with 1, 3 or 4 components, straight into the canvas.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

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

// Decodes and refuses as decodeJpeg does, but keeps no canvas: each band of rows is dropped once
// decoded, so only the library's own buffers are held, and memory running out for a canvas is the
// one failure it cannot have. `beforeScans`, when given, is told the bytes of the coefficient
// buffers the library is about to hold for the whole picture (0 for none). The canvas's width and
// height.
Result<std::pair<std::uint32_t, std::uint32_t>> decodeJpegRows(
    std::span<const std::uint8_t> file, const std::function<void(std::uint64_t)>& beforeScans = {});

}  // namespace photocap::imaging
