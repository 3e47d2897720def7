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
    Message{PngEncodeError::invalidImageSize, "png: invalid format: invalid image size: "},
    Message{PngEncodeError::outOfMemory, "png: out of memory"},
    Message{PngEncodeError::compressFailed, "png: deflate: a piece did not fit its bound"},
    Message{PngEncodeError::joinFailed, "png: deflate: a compressed piece has no last block"},
};

constexpr bool inOrder() {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (static_cast<std::size_t>(messages[i].error) != i) return false;
    }
    return true;
}
static_assert(inOrder(), "messages must list every PngEncodeError in declaration order");
static_assert(messages.size() == static_cast<std::size_t>(PngEncodeError::joinFailed) + 1);

}  // namespace

std::string pngEncodeErrorText(PngEncodeError error, std::uint64_t width, std::uint64_t height) {
    std::string text(messages[static_cast<std::size_t>(error)].text);
    if (error == PngEncodeError::invalidImageSize) {
        text += std::to_string(width) + "x" + std::to_string(height);
    }
    return text;
}

}  // namespace photocap::imaging
