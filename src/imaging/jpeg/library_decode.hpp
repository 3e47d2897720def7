#pragma once
// libjpeg-turbo decodes the scans of a stream the marker walk has accepted: entropy decoding,
// dequantisation and the accurate integer IDCT. Its raw component rows go straight into the canvas
// through the row kernels, subsampled components replicated over their blocks.

#include <cstdint>
#include <span>

#include "error.hpp"
#include "imaging/jpeg/colour_model.hpp"
#include "imaging/jpeg/marker_walk.hpp"
#include "imaging/picture/decode_progress.hpp"

namespace photocap::imaging::jpeg {

struct LibraryRun {
    std::span<const std::uint8_t> stream;  // from SOI to an EOI
    const Frame* frame = nullptr;
    ColourModel model = ColourModel::grey;
    int scanCount = 0;               // scans in the stream
    bool lastScanEndsAtEof = false;  // the last scan's data stood at the end of the file
    // Canvas rows of 4 x width bytes; null to decode the scans only for their errors.
    std::uint8_t* canvas = nullptr;
    // Told after each band of rows is in the canvas; may be null.
    DecodeProgress* progress = nullptr;
};

Result<> decodeScans(const LibraryRun& run);

}  // namespace photocap::imaging::jpeg
