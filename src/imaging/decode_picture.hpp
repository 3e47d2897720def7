#pragma once
// The picture stage's decoding: recognise the format by its signature, decode, make the canvas.

#include <cstdint>
#include <span>

#include "byte_stream.hpp"
#include "imaging/picture/canvas.hpp"
#include "imaging/picture/picture.hpp"

namespace photocap::imaging {

// Decodes a whole file held in memory. "image: unknown format" when neither the JPEG nor the PNG
// signature opens it.
Result<Picture> decodePicture(std::span<const std::uint8_t> file);

}  // namespace photocap::imaging
