#pragma once
// Every text the PNG writer can fail with, as a named code with one message table. A failing write
// to the file is not among them: that error comes from the file and passes through unchanged; nor
// is memory running out, which is the picture's own failure (picture_errors.hpp).

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>

#include "error.hpp"

namespace photocap::imaging {

enum class PngEncodeError : std::uint8_t {
    // A canvas without pixels; the text names its width and height.
    invalidImageSize,
    // libdeflate refused a piece although its output buffer held the bound: a fault of ours.
    compressFailed,
};

std::unexpected<Error> pngEncodeFailure(PngEncodeError error, std::initializer_list<std::string_view> details = {});


}  // namespace photocap::imaging
