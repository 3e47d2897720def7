// Font size to scale, and font units to 1/64 pixel.

#include <gtest/gtest.h>

#include "imaging/caption/glyph_scaling.hpp"

namespace photocap::imaging {
namespace {

// Checks, against fixed tables, the arithmetic that turns a font size into a scale (64 for size 1)
// and then font units into 1/64 pixel at that scale. The second test uses 6144, the scale of size
// 96.
TEST(GlyphScaling, ScaleOfAFontSize) {
    // 33554431 x 64 = 2147483584 still fits int32_t; one size more gives 2^31, hence no scale.
    const std::vector<std::pair<std::int64_t, std::optional<std::int32_t>>> cases = {
        {96, 6144}, {1, 64}, {0, 0}, {-1, -63}, {12, 768},
        {33554431, 2147483584}, {33554432, std::nullopt}, {INT64_MAX, std::nullopt}, {INT64_MIN, std::nullopt},
    };
    for (const auto& [size, scale] : cases) EXPECT_EQ(fontScale(size), scale) << size;
}

// Expected values are v x 6144 / unitsPerEm, rounded: 3 at 12288 is 1.5, so 2.
TEST(GlyphScaling, FontUnitsRoundToNearestWithHalvesAwayFromZero) {
    struct Case {
        double v;
        std::uint16_t unitsPerEm;
        double scaled;
    };
    const std::vector<Case> cases = {
        {1000, 1000, 6144}, {1, 1000, 6}, {-1, 1000, -6},     // 6.144
        {1, 12288, 1}, {-1, 12288, -1}, {3, 12288, 2}, {-3, 12288, -2},  // exact halves
        {1, 24576, 0}, {3, 24576, 1},                          // 0.25 and 0.75
        {612, 1000, 3760}, {-272, 1000, -1671},                // 3760.128, -1671.168
        {32767, 1, 6144.0 * 32767}, {0.5, 96, 32},             // compound scaling gives halves
    };
    for (const auto& c : cases) EXPECT_EQ(scaleFontUnits(c.v, 6144, c.unitsPerEm), c.scaled) << c.v << "/" << c.unitsPerEm;
}

}  // namespace
}  // namespace photocap::imaging
