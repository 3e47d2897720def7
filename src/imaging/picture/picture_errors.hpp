#pragma once
// Every text the picture decoding, the canvas and the picture models fail with: a file that is no
// picture photocap reads, a picture too large for the limit, and memory running out for one
// within it. The out-of-memory errors are of ErrorKind::outOfMemory, worded here alone: with the
// picture's size once it is known, bare before.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string_view>

#include "error.hpp"

namespace photocap::imaging {

enum class PictureError : std::uint8_t {
    unknownFormat,    // neither a JPEG nor a PNG signature
    tooLarge,         // more pixels than the canvas limit
    notEnoughMemory,  // memory ran out for a picture of known size
    outOfMemory,      // memory ran out where no picture size is known yet
};

std::unexpected<Error> pictureFailure(PictureError error, std::initializer_list<std::string_view> details = {});

// The two out-of-memory failures, for the stages that know the picture's size and for main,
// which may not.
std::unexpected<Error> notEnoughMemory(std::uint64_t width, std::uint64_t height);
Error outOfMemory();
// An out-of-memory error of a step that did not know the picture, worded for the picture of this
// size; any other error as it is.
Error withPictureSize(Error error, std::uint64_t width, std::uint64_t height);

// What `work` returns, or what `onOutOfMemory` returns when memory runs out inside it: a
// std::bad_alloc, or a std::length_error for a size too large for a container, which is the same
// failure. The one place where such an exception turns into a failure.
template <class Work, class OnOutOfMemory>
auto catchingOutOfMemory(Work work, OnOutOfMemory onOutOfMemory) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return onOutOfMemory();
    } catch (const std::length_error&) {
        return onOutOfMemory();
    }
}

}  // namespace photocap::imaging
