#pragma once
// Finds the TIFF stream of a photo's EXIF record in its byte stream, reading forwards only: the
// whole input for a TIFF file, everything after the 6-byte header for a raw EXIF block, and
// otherwise the payload of the first 0xFF 0xE1 segment.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_stream.hpp"
#include "error.hpp"

namespace photocap::metadata {

// A TIFF file or raw EXIF block is read whole into memory; this bounds that memory. Segment
// payloads are bounded by their 16-bit length anyway.
inline constexpr std::size_t maxTiffStreamBytes = std::size_t{64} << 20;

// The failure texts are final: they are shown as they are.
Result<std::vector<std::uint8_t>> readTiffStream(ByteSource& input);

}  // namespace photocap::metadata
