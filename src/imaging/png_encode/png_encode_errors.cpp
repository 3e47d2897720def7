#include "imaging/png_encode/png_encode_errors.hpp"

#include <array>
#include <cstddef>

namespace photocap::imaging {
namespace {

// The one table of texts, in the order of PngEncodeError.
constexpr auto errorTexts = std::to_array<ErrorText<PngEncodeError>>({
    {PngEncodeError::invalidImageSize, "png: invalid format: invalid image size: {}x{}"},
    {PngEncodeError::outOfMemory, "png: out of memory"},
    {PngEncodeError::compressFailed, "png: deflate: a piece did not fit its bound"},
    {PngEncodeError::joinFailed, "png: deflate: a compressed piece has no last block"},
});

static_assert(listsEveryErrorInOrder(errorTexts, PngEncodeError::joinFailed));

}  // namespace

std::unexpected<Error> pngEncodeFailure(PngEncodeError error, std::initializer_list<std::string_view> details) {
    return fail(errorText(errorTexts, error, details));
}

bool isOutOfMemory(const Error& error) {
    return error.text == errorTexts[static_cast<std::size_t>(PngEncodeError::outOfMemory)].text;
}

}  // namespace photocap::imaging
