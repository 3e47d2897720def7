#pragma once
// The picture stage's decoding: recognise the format by its signature, decode, make the canvas.

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "byte_stream.hpp"
#include "imaging/picture/canvas.hpp"
#include "imaging/picture/decode_progress.hpp"
#include "imaging/picture/picture.hpp"

namespace photocap::imaging {

// Decodes a whole file held in memory; PictureError::unknownFormat when neither the JPEG nor the PNG
// signature opens it. Only the JPEG decoder tells `progress` of its rows: its canvas is always
// opaque, so what is made of its rows early does not wait on the alpha of the rest. Its canvas
// also takes over the block of `reused`, a canvas done with, where the sizes allow
// (Canvas::allocate); for a PNG, whose canvas its decoder or the conversion after it makes,
// `reused` is freed before the decoding starts.
Result<Picture> decodePicture(std::span<const std::uint8_t> file, DecodeProgress* progress = nullptr,
                              Canvas reused = {});

// Decodes and refuses as decodePicture does, keeping as little as it can: a JPEG's rows are dropped
// as they are decoded (decodeJpegRows); a PNG is decoded whole, as its decoder only makes whole
// pictures, and dropped. `beforeDecoding`, when given, is told the bytes the decoding is about to
// hold beyond the file: a JPEG's coefficient buffers for the whole picture (0 for none), and
// UINT64_MAX for a PNG, whose picture's size is not known before. The width and height of the
// canvas decodePicture would make.
Result<std::pair<std::uint32_t, std::uint32_t>> decodePictureRows(
    std::span<const std::uint8_t> file, const std::function<void(std::uint64_t)>& beforeDecoding = {});

}  // namespace photocap::imaging
