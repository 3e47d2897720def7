#pragma once
// The metadata stage's entry: the EXIF record of one photo, read from its file.

#include <cstdint>

#include "byte_stream.hpp"
#include "error.hpp"
#include "metadata/exif_record.hpp"

namespace photocap::metadata {

// The most bytes of tag values a record keeps. Entries may share one large value, and up to 120
// names can each point at one: copying them all out of a 64 MiB stream could take gigabytes. Real
// records hold well below a megabyte.
inline constexpr std::uint64_t maxFieldValueBytes = std::uint64_t{16} << 20;

// Reads the photo's EXIF record from a stream positioned at its start, forwards only; what
// remains of the stream afterwards is not used. A TIFF file or raw EXIF block is read whole, a
// JPEG-style file only up to the end of its first 0xFF 0xE1 segment.
Result<ExifRecord> decodeExif(ByteSource& input);

}  // namespace photocap::metadata
