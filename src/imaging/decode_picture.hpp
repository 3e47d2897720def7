#pragma once
// The picture stage's decoding: recognise the format by its signature, decode, make the canvas.

#include <cstdint>
#include <span>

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

}  // namespace photocap::imaging
