#pragma once
// The decoded picture before it becomes the canvas: one of the picture models the decoders make.
// Every model has its origin at (0, 0) and rows without gaps.

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

struct Grey8 {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> samples;  // width per row
};

struct Grey16 {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint16_t> samples;  // width per row
};

struct PremultipliedRgba16 {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint16_t> samples;  // R, G, B, A per pixel
};

struct StraightRgba8 {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> samples;  // R, G, B, A per pixel, colour not premultiplied
};

struct StraightRgba16 {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint16_t> samples;
};

struct Palette8 {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width per row
    // All 256 entries are defined: those beyond the file's palette read as opaque black, so an
    // out-of-range index needs no check. Straight alpha; 255 where tRNS does not reach.
    std::array<std::array<std::uint8_t, 4>, 256> colours{};
};

// A premultiplied RGBA 8 picture is the canvas itself.
using Picture = std::variant<Grey8, Grey16, Canvas, PremultipliedRgba16, StraightRgba8, StraightRgba16, Palette8>;

// Width and height of whichever model the picture holds.
inline std::pair<std::uint32_t, std::uint32_t> dimensionsOf(const Picture& picture) {
    return std::visit(
        [](const auto& model) -> std::pair<std::uint32_t, std::uint32_t> {
            if constexpr (std::is_same_v<std::decay_t<decltype(model)>, Canvas>) {
                return {model.width(), model.height()};
            } else {
                return {model.width, model.height};
            }
        },
        picture);
}

}  // namespace photocap::imaging
