#pragma once
// From font units to 26.6 fixed point (1/64 pixel) for one font size.

#include <cmath>
#include <cstdint>
#include <optional>

namespace photocap::imaging {

// The scale in 1/64 pixel per em for a size in points at 72 dots per inch: 0.5 + size * 72 * 64 /
// 72 in double precision, truncated toward zero (6144 for 96 points). Nothing when it does not fit
// 32 bits; such a size draws nothing.
inline std::optional<std::int32_t> fontScale(std::int64_t fontSize) {
    const double scale = 0.5 + static_cast<double>(fontSize) * 72.0 * 64.0 / 72.0;
    if (!(std::fabs(scale) < 2147483648.0)) return std::nullopt;
    return static_cast<std::int32_t>(scale);
}

// scale * v / unitsPerEm, rounded to the nearest whole number with halves away from zero. For
// whole v the product is exact in double and a true half stays a half, so the rounding is exact.
inline double scaleFontUnits(double v, std::int32_t scale, std::uint16_t unitsPerEm) {
    return std::round(static_cast<double>(scale) * v / unitsPerEm);
}

}  // namespace photocap::imaging
