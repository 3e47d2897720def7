#pragma once
// A run of equally covered pixels of one glyph image, relative to the glyph's pixel origin (the
// pixel whose top-left corner is the rounded pen position): x grows to the right, row downward,
// so row -1 is the pixel row just above the baseline.

#include <cstdint>
#include <vector>

namespace photocap::imaging {

struct CoverageSpan {
    std::int32_t x = 0;
    std::int32_t row = 0;
    std::uint16_t length = 0;
    std::uint8_t coverage = 0;  // the mask byte: 0 not covered, 255 fully covered
};

using GlyphImage = std::vector<CoverageSpan>;

// A rectangle of pixels relative to the glyph's pixel origin, right and bottom exclusive.
struct PixelRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    bool inside(const PixelRect& outer) const {
        return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
    }
    PixelRect intersect(const PixelRect& o) const {
        return {left > o.left ? left : o.left, top > o.top ? top : o.top,
                right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
    }
};

}  // namespace photocap::imaging
