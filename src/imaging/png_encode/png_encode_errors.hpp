#pragma once
// Every text the PNG writer can fail with, as a named code with one message table. A failing write
// to the file is not among them: that error comes from the file and passes through unchanged.

#include <cstdint>
#include <string>

#include "error.hpp"

namespace photocap::imaging {

enum class PngEncodeError : std::uint8_t {
    // A canvas without pixels: "png: invalid format: invalid image size: WxH".
    invalidImageSize,
    // A buffer, a compressor or a worker's scratch could not be had. Only the encoder's inside sees
    // this text: the writer reports it as the picture's own out-of-memory failure, with its size.
    outOfMemory,
    // libdeflate refused a piece although its output buffer held the bound: a fault of ours.
    compressFailed,
};

// The text shown in the failure line; width and height are used by invalidImageSize only.
std::string pngEncodeErrorText(PngEncodeError error, std::uint64_t width = 0, std::uint64_t height = 0);

// Whether an error from inside the encoder is its out-of-memory failure.
bool isOutOfMemory(const Error& error);

inline Error pngEncodeFailure(PngEncodeError error, std::uint64_t width = 0, std::uint64_t height = 0) {
    return Error{pngEncodeErrorText(error, width, height)};
}

}  // namespace photocap::imaging
