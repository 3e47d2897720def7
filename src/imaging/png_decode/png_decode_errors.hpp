#pragma once
// Every text the PNG decoder fails with, kept in one table so each wording exists once.

#include <cstdint>
#include <expected>

#include "error.hpp"
#include "imaging/png_decode/stream_stop.hpp"

namespace photocap::imaging::png {

enum class PngFault {
    unexpectedEof,
    // "png: invalid format: ..."
    badIhdrLength,
    invalidInterlaceMethod,
    nonPositiveDimension,
    badPlteLength,
    plteColorTypeMismatch,
    badTrnsLength,
    trnsColorTypeMismatch,
    chunkOutOfOrder,
    badIendLength,
    invalidChecksum,
    badFilterType,
    notEnoughPixelData,
    tooMuchPixelData,
    // "png: unsupported feature: ..."
    compressionMethod,
    filterMethod,
    dimensionOverflow,
    // the decompressor's own words
    zlibInvalidHeader,
    zlibInvalidDictionary,
    zlibInvalidChecksum,
    zlibOutOfMemory,
};

std::unexpected<Error> pngFailure(PngFault fault);

// "png: invalid format: Bad chunk length: N", for a skipped chunk longer than 2^31 - 1.
std::unexpected<Error> badChunkLength(std::uint32_t length);

// "png: unsupported feature: bit depth D, color type T".
std::unexpected<Error> unsupportedDepthAndType(unsigned depth, unsigned colourType);

// Where the stream was when it stopped short. While rows are still due, a fault is the
// decompressor's text unchanged and a stream that simply ends is "not enough pixel data". Once
// every row is in, a fault found while checking that the stream ends there is reported as a format
// fault carrying the decompressor's text.
enum class StreamPhase { rows, end };

std::unexpected<Error> streamFailure(StreamStatus status, StreamPhase phase);

}  // namespace photocap::imaging::png
