/*
 * Builds the picture errors from one table of texts. The out-of-memory ones also get their own
 * ErrorKind, by which withPictureSize later recognises them.
 */
#include "imaging/picture/picture_errors.hpp"

#include <array>
#include <string>

namespace photocap::imaging {
namespace {

// The one table of texts, in the order of PictureError.
constexpr auto errorTexts = std::to_array<ErrorText<PictureError>>({
    {PictureError::unknownFormat, "image: unknown format"},
    {PictureError::tooLarge, "image: picture of {}x{} pixels is larger than the limit of {} pixels"},
    {PictureError::notEnoughMemory, "image: not enough memory for a picture of {}x{} pixels"},
    {PictureError::outOfMemory, "out of memory"},
});

// The last enumerator is named by hand here, so one added after it must take its place.
static_assert(listsEveryErrorInOrder(errorTexts, PictureError::outOfMemory));

}  // namespace

std::unexpected<Error> pictureFailure(PictureError error, std::initializer_list<std::string_view> details) {
    return fail(errorText(errorTexts, error, details));
}

std::unexpected<Error> notEnoughMemory(std::uint64_t width, std::uint64_t height) {
    auto failure = pictureFailure(PictureError::notEnoughMemory, {std::to_string(width), std::to_string(height)});
    // Set afterwards because pictureFailure takes only the text's details and no kind; without it
    // withPictureSize would pass the error through unchanged.
    failure.error().kind = ErrorKind::outOfMemory;
    return failure;
}

Error outOfMemory() {
    Error error = pictureFailure(PictureError::outOfMemory).error();
    error.kind = ErrorKind::outOfMemory;
    return error;
}

Error withPictureSize(Error error, std::uint64_t width, std::uint64_t height) {
    // The kind decides, not the text, so an error that already names a size is also replaced by
    // one with the size given here.
    if (error.kind != ErrorKind::outOfMemory) return error;
    return notEnoughMemory(width, height).error();
}

}  // namespace photocap::imaging
