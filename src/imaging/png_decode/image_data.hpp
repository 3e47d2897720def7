#pragma once
// The picture's rows: from the IDAT chunks' zlib stream, unfiltered, into the picture model.

#include <cstddef>
#include <cstdint>
#include <span>

#include "error.hpp"
#include "imaging/picture/picture.hpp"
#include "imaging/png_decode/png_chunk.hpp"
#include "imaging/png_decode/png_header.hpp"

namespace photocap::imaging::png {

struct DecodedImage {
    Picture picture;
    std::size_t nextChunk = 0;  // the offset of the chunk after the one in which the stream ended
};

// Decodes every row, then checks that the stream ends right after the last one. Rows are read
// in order and a row is judged only once all its bytes are there, so the first fault met in the
// data is the one reported.
Result<DecodedImage> decodeImageData(std::span<const std::uint8_t> file, const Chunk& firstIdat,
                                     const ImageHeader& header, const Palette& palette, const ColourKey& key);

}  // namespace photocap::imaging::png
