#pragma once
// Every text the PNG decoder fails with, kept in one table so each wording exists once.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>

#include "error.hpp"
#include "imaging/png_decode/stream_stop.hpp"

namespace photocap::imaging::png {

enum class PngDecodeError : std::uint8_t {
    unexpectedEof,
    // "png: invalid format: ..."
    badChunkLength,  // a skipped chunk longer than 2^31 - 1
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
    depthAndColourType,
    // the decompressor's own words, while rows are still due
    zlibInvalidHeader,
    zlibInvalidDictionary,
    zlibInvalidChecksum,
    corruptDeflate,
    zlibOutOfMemory,
    // the same, and the stream's plain end, found once every row is in: a format fault
    endUnexpectedEof,
    endZlibInvalidHeader,
    endZlibInvalidDictionary,
    endZlibInvalidChecksum,
    endCorruptDeflate,
    endZlibOutOfMemory,
};

std::unexpected<Error> pngDecodeFailure(PngDecodeError error, std::initializer_list<std::string_view> details = {});

// Where the stream was when it stopped short. While rows are still due, a fault is the
// decompressor's text unchanged and a stream that simply ends is "not enough pixel data". Once
// every row is in, a fault found while checking that the stream ends there is reported as a format
// fault carrying the decompressor's text.
enum class StreamPhase { rows, end };

std::unexpected<Error> streamFailure(StreamStatus status, StreamPhase phase);

}  // namespace photocap::imaging::png
