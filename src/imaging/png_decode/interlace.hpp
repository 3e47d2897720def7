#pragma once
// The passes in which rows arrive: one for a plain picture, the seven Adam7 passes otherwise.

#include <array>
#include <cstdint>

namespace photocap::imaging::png {

// The pixels (x0 + i * dx, y0 + j * dy) of the picture, `width` by `height` of them.
struct Pass {
    std::uint32_t x0 = 0, y0 = 0, dx = 1, dy = 1;
    std::uint32_t width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
};

struct Passes {
    std::array<Pass, 7> list{};
    unsigned count = 0;
};

inline std::uint32_t passExtent(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
    return size > start ? (size - start + step - 1) / step : 0;
}

inline Passes passesOf(std::uint32_t width, std::uint32_t height, bool interlaced) {
    Passes passes;
    if (!interlaced) {
        passes.list[0] = {0, 0, 1, 1, width, height};
        passes.count = 1;
        return passes;
    }
    // Adam7: x0, y0, dx, dy of each pass.
    constexpr std::array<std::array<std::uint32_t, 4>, 7> adam7{{
        {0, 0, 8, 8},
        {4, 0, 8, 8},
        {0, 4, 4, 8},
        {2, 0, 4, 4},
        {0, 2, 2, 4},
        {1, 0, 2, 2},
        {0, 1, 1, 2},
    }};
    for (unsigned i = 0; i < 7; ++i) {
        const auto& a = adam7[i];
        passes.list[i] = {a[0], a[1], a[2], a[3], passExtent(width, a[0], a[2]), passExtent(height, a[1], a[3])};
    }
    passes.count = 7;
    return passes;
}

}  // namespace photocap::imaging::png
