#pragma once
// Every text the PNG writer can fail with, as a named code with one message table. A failing write
// to the file is not among them: that error comes from the file and passes through unchanged; nor
// is memory running out, which is the picture's own failure (picture_errors.hpp).

#include <cstdint>
#include <string>

#include "error.hpp"

namespace photocap::imaging {

enum class PngEncodeError : std::uint8_t {
    // A canvas without pixels: "png: invalid format: invalid image size: WxH".
    invalidImageSize,
    // libdeflate refused a piece although its output buffer held the bound: a fault of ours.
    compressFailed,
};

// The text shown in the failure line; width and height are used by invalidImageSize only.
std::string pngEncodeErrorText(PngEncodeError error, std::uint64_t width = 0, std::uint64_t height = 0);

inline Error pngEncodeFailure(PngEncodeError error, std::uint64_t width = 0, std::uint64_t height = 0) {
    return Error{pngEncodeErrorText(error, width, height)};
}

}  // namespace photocap::imaging
