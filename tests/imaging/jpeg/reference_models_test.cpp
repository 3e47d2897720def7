// The reference decoder's models against the colour formulas written out on their own: the
// expected canvases of the JPEG decoder's tests are only as good as these.

#include "support/jpeg_reference_models.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace photocap::testing {
namespace {

using Pixel = std::array<int, 4>;

// Samples are widened to int so that gtest prints them as numbers rather than characters and so
// that they compare directly with the formula results. A pixel takes four bytes.
Pixel pixelAt(const imaging::Canvas& canvas, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = canvas.row(y) + 4 * std::size_t{x};
    return {p[0], p[1], p[2], p[3]};
}

// Built-in division truncates towards zero, so the quotient drops by one when there is a remainder
// and the signs differ: -1 / 65536 gives 0 with remainder -1, hence -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

int clamp255(std::int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// The JFIF conversion in 16-bit fixed point, written out independently of the library's.
Pixel jfif(int y, int cb, int cr) {
    // 65793 is 257 x 256 + 1, so y = 255 gives 16777215, just below 256 x 65536. Floor division
    // then returns y itself whenever both chroma values are 128.
    const std::int64_t y1 = 65793LL * y;
    return {clamp255(floorDiv(y1 + 91881LL * (cr - 128), 65536)),
            clamp255(floorDiv(y1 - 22554LL * (cb - 128) - 46802LL * (cr - 128), 65536)),
            clamp255(floorDiv(y1 + 116130LL * (cb - 128), 65536)), 255};
}

TEST(ReferenceModels, YCbCrEdgeValues) {
    struct Case {
        std::uint8_t y, cb, cr;
        Pixel rgba;
    };
    // First case: red is (8355711 - 91881) / 65536 = 126.09, green 128.55 and blue 125.72, each
    // cut to its floor.
    const std::vector<Case> cases = {
        {127, 127, 127, {126, 128, 125, 255}}, {255, 128, 128, {255, 255, 255, 255}},
        {0, 128, 128, {0, 0, 0, 255}},         {255, 0, 0, {76, 255, 29, 255}},  // green above 255 clamps
        {0, 255, 255, {178, 0, 225, 255}},                                       // green below 0 clamps
    };
    for (const Case& c : cases) {
        YCbCr8 picture{1, 1, ChromaRatio::r444, {c.y}, {c.cb}, {c.cr}, 1, 1};
        EXPECT_EQ(pixelAt(referenceCanvas(picture), 0, 0), c.rgba) << int{c.y} << "/" << int{c.cb} << "/" << int{c.cr};
    }
}

TEST(ReferenceModels, EveryChromaRatioRepeatsEachChromaSampleOverItsBlock) {
    struct Ratio {
        ChromaRatio ratio;
        std::uint32_t h, v;  // luma pixels per chroma sample
    };
    const std::vector<Ratio> ratios = {{ChromaRatio::r444, 1, 1}, {ChromaRatio::r422, 2, 1}, {ChromaRatio::r420, 2, 2},
                                       {ChromaRatio::r440, 1, 2}, {ChromaRatio::r411, 4, 1}, {ChromaRatio::r410, 4, 2}};
    // Odd sizes, so the last chroma column and row cover partial blocks.
    const std::uint32_t width = 9, height = 5;
    for (const Ratio& r : ratios) {
        YCbCr8 picture;
        picture.width = width;
        picture.height = height;
        picture.ratio = r.ratio;
        // Rounded up so that a partial block still has its sample: width 9 at four pixels per
        // sample gives (9 + 3) / 4 = 3 columns, the last covering a single pixel.
        picture.chromaWidth = (width + r.h - 1) / r.h;
        picture.chromaHeight = (height + r.v - 1) / r.v;
        // The cast keeps the low eight bits. With at most 45 samples and odd steps of 7, 11 and
        // 13, no value repeats within a plane, so a sample read from the wrong place enters the
        // formula with a different value.
        for (std::uint32_t i = 0; i < width * height; ++i) picture.y.push_back(static_cast<std::uint8_t>(40 + 7 * i));
        for (std::uint32_t i = 0; i < picture.chromaWidth * picture.chromaHeight; ++i) {
            picture.cb.push_back(static_cast<std::uint8_t>(30 + 11 * i));
            picture.cr.push_back(static_cast<std::uint8_t>(220 - 13 * i));
        }
        // Expected values come from this copy, so they don't depend on what the call does with its
        // argument.
        const YCbCr8 copy = picture;
        const imaging::Canvas canvas = referenceCanvas(picture);
        // The size checks are fatal because the loops below index the canvas by the expected size.
        ASSERT_EQ(canvas.width(), width);
        ASSERT_EQ(canvas.height(), height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Integer division finds the block: at (8, 4) with 4 x 2 blocks the index is 2 x 3
                // + 2 = 8, the last of nine samples.
                const std::size_t chroma = (y / r.v) * copy.chromaWidth + x / r.h;
                EXPECT_EQ(pixelAt(canvas, x, y), jfif(copy.y[y * width + x], copy.cb[chroma], copy.cr[chroma]))
                    << "ratio " << r.h << "x" << r.v << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(ReferenceModels, CmykInksOnWhite) {
    struct Case {
        std::array<std::uint8_t, 4> cmyk;
        Pixel rgba;
    };
    // Red of the last case: the inverted cyan and black, 155 and 205, widen by 257 to 39835 and
    // 52685; their product over 65535 is 32024, and 32024 / 256 gives 125.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}},       // no ink
        {{0, 0, 0, 255}, {0, 0, 0, 255}},           // full black
        {{255, 0, 0, 0}, {0, 255, 255, 255}},       // full cyan
        {{100, 128, 1, 50}, {125, 102, 204, 255}},  // floor(floor(c x k / 65535) / 256)
    };
    for (const Case& c : cases) {
        Cmyk8 picture{1, 1, {c.cmyk.begin(), c.cmyk.end()}};
        EXPECT_EQ(pixelAt(referenceCanvas(picture), 0, 0), c.rgba);
    }
}

}  // namespace
}  // namespace photocap::testing
