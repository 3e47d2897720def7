#include "imaging/picture/picture_errors.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace photocap::imaging {
namespace {

struct ErrorText {
    PictureError error;
    // The text around the picture's size: before + "WxH" + after, then the limit if any.
    std::string_view before;
    std::string_view after;
};

// The one table of texts, in the order of PictureError.
constexpr std::array errorTexts{
    ErrorText{PictureError::tooLarge, "image: picture of ", " pixels is larger than the limit of "},
    ErrorText{PictureError::notEnoughMemory, "image: not enough memory for a picture of ", " pixels"},
    ErrorText{PictureError::outOfMemory, "out of memory", ""},
};

static_assert(listsEveryErrorInOrder(errorTexts, &ErrorText::error, PictureError::outOfMemory));

std::string sizedText(PictureError error, std::uint64_t width, std::uint64_t height) {
    const ErrorText& entry = errorTexts[static_cast<std::size_t>(error)];
    return std::string(entry.before) + std::to_string(width) + "x" + std::to_string(height) + std::string(entry.after);
}

}  // namespace

std::unexpected<Error> pictureTooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    return fail(sizedText(PictureError::tooLarge, width, height) + std::to_string(limit) + " pixels");
}

std::unexpected<Error> notEnoughMemory(std::uint64_t width, std::uint64_t height) {
    return std::unexpected(Error{sizedText(PictureError::notEnoughMemory, width, height), ErrorKind::outOfMemory});
}

Error outOfMemory() {
    return Error{std::string(errorTexts[static_cast<std::size_t>(PictureError::outOfMemory)].before),
                 ErrorKind::outOfMemory};
}

Error withPictureSize(Error error, std::uint64_t width, std::uint64_t height) {
    if (error.kind != ErrorKind::outOfMemory) return error;
    return notEnoughMemory(width, height).error();
}

}  // namespace photocap::imaging
