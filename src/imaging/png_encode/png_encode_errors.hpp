#pragma once
// Every text the PNG writer can fail with, as a named code with one message table. A failing write
// to the file is not among them: that error comes from the file and passes through unchanged.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>

#include "error.hpp"

namespace photocap::imaging {

enum class PngEncodeError : std::uint8_t {
    // A canvas without pixels; the text names its width and height.
    invalidImageSize,
    // A buffer, a compressor or a worker's scratch could not be had. Only the encoder's inside sees
    // this text: the writer reports it as the picture's own out-of-memory failure, with its size.
    outOfMemory,
    // libdeflate refused a piece although its output buffer held the bound: a fault of ours.
    compressFailed,
    // The walk over a compressed piece found no valid last block: a fault of ours.
    joinFailed,
};

std::unexpected<Error> pngEncodeFailure(PngEncodeError error, std::initializer_list<std::string_view> details = {});

// Whether an error from inside the encoder is its out-of-memory failure.
bool isOutOfMemory(const Error& error);

}  // namespace photocap::imaging
