#include "imaging/png_encode/png_encode_errors.hpp"

#include <array>
#include <string_view>

namespace photocap::imaging {
namespace {

struct Message {
    PngEncodeError error;
    std::string_view text;
};

// Indexed by PngEncodeError; the static_assert below keeps the order honest.
constexpr std::array messages{
    Message{PngEncodeError::invalidImageSize, "png: invalid format: invalid image size: {}x{}"},
    Message{PngEncodeError::compressFailed, "png: deflate: a piece did not fit its bound"},
};
static_assert(listsEveryErrorInOrder(messages, &Message::error, PngEncodeError::compressFailed),
              "messages must list every PngEncodeError in declaration order");

}  // namespace

std::string pngEncodeErrorText(PngEncodeError error, std::uint64_t width, std::uint64_t height) {
    return fillSlots(messages[static_cast<std::size_t>(error)].text, {std::to_string(width), std::to_string(height)});
}

}  // namespace photocap::imaging
