#pragma once
// Every text the canvas and the picture models fail with: a picture too large for the limit, and
// memory running out for one within it. The out-of-memory errors are of ErrorKind::outOfMemory,
// worded here alone: with the picture's size once it is known, bare before.

#include <cstdint>
#include <expected>

#include "error.hpp"

namespace photocap::imaging {

enum class PictureError : std::uint8_t {
    tooLarge,         // "image: picture of WxH pixels is larger than the limit of N pixels"
    notEnoughMemory,  // "image: not enough memory for a picture of WxH pixels"
    outOfMemory,      // "out of memory", where no picture size is known yet
};

std::unexpected<Error> pictureTooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t limit);
std::unexpected<Error> notEnoughMemory(std::uint64_t width, std::uint64_t height);
Error outOfMemory();
// An out-of-memory error of a step that did not know the picture, worded for the picture of this
// size; any other error as it is.
Error withPictureSize(Error error, std::uint64_t width, std::uint64_t height);

}  // namespace photocap::imaging
