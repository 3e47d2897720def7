/*
 * Turns a PNG writer error code into a failed result, its text taken from a table checked at
 * compile time.
 */
#include "imaging/png_encode/png_encode_errors.hpp"

#include <array>
#include <cstddef>

namespace photocap::imaging {
namespace {

// The one table of texts, in the order of PngEncodeError.
constexpr auto errorTexts = std::to_array<ErrorText<PngEncodeError>>({
    {PngEncodeError::invalidImageSize, "png: invalid format: invalid image size: {}x{}"},
    {PngEncodeError::compressFailed, "png: deflate: a piece did not fit its bound"},
});

static_assert(listsEveryErrorInOrder(errorTexts, PngEncodeError::compressFailed));

}  // namespace

std::unexpected<Error> pngEncodeFailure(PngEncodeError error, std::initializer_list<std::string_view> details) {
    // Details fill the placeholders in order: width 0 and height 600 end the text in 0x600.
    return fail(errorText(errorTexts, error, details));
}

}  // namespace photocap::imaging
