// The PNG writer's files read by libspng, a decoder written apart from ours: every shape of canvas
// decodes to its own pixels in straight form, in the colour type its alpha calls for.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "support/libspng_checks.hpp"
#include "support/png_checks.hpp"

namespace photocap::imaging {
namespace {

using pngtest::Bytes;
using pngtest::encode;

// Pixels go in row by row from the top left, four bytes each in R, G, B, A order, with colour
// already premultiplied. The count is not checked against the size: more than width * height
// pixels would be copied past the end of the canvas.
Canvas canvasOf(std::uint32_t width, std::uint32_t height, std::initializer_list<std::array<std::uint8_t, 4>> pixels) {
    Canvas canvas = Canvas::allocateChecked(width, height);
    std::size_t i = 0;
    for (const auto& p : pixels) {
        std::copy(p.begin(), p.end(), canvas.data() + i);
        i += 4;
    }
    return canvas;
}

TEST(PngWriter, DecodesToTheCanvasPixelsAndPicksTheColourTypeByAlpha) {
    struct Case {
        const char* name;
        Canvas canvas;
        int colourType;
    };
    // Type 2 is truecolour without alpha, type 6 truecolour with alpha. Equal R, G and B samples
    // must still give 2, not a greyscale type.
    Case cases[] = {
        {"opaque photo", pngtest::photoLikeCanvas(301, 203), 2},
        {"translucent photo", pngtest::photoLikeCanvas(301, 203, 1), 6},
        {"one pixel", canvasOf(1, 1, {{9, 8, 7, 255}}), 2},
        {"one column", pngtest::photoLikeCanvas(1, 70, 1), 6},
        {"one row", pngtest::photoLikeCanvas(500, 1), 2},
        {"grey stays truecolour", canvasOf(2, 1, {{50, 50, 50, 255}, {200, 200, 200, 255}}), 2},
        {"opaque, many pieces", pngtest::photoLikeCanvas(1600, 2000), 2},
        {"rows wider than the filter's conversion segments", pngtest::photoLikeCanvas(40000, 5, 1), 6},
        {"a row longer than a piece", pngtest::photoLikeCanvas(1500000, 3), 2},
        {"noise, in stored blocks", pngtest::noiseCanvas(1000, 1100), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = pngtest::decodeWithSpng(encode(c.canvas));
        ASSERT_TRUE(decoded);
        // Decoded pixels are RGBA for either type, so comparing them alone would not notice an
        // opaque canvas written as type 6.
        EXPECT_EQ(decoded->colourType, c.colourType);
        EXPECT_EQ(decoded->width, c.canvas.width());
        EXPECT_EQ(decoded->height, c.canvas.height());
        EXPECT_TRUE(decoded->rgba == pngtest::straightenedPixels(c.canvas));
    }
}

// The expected samples are literals, so this check does not lean on straightenedPixels as the one
// above does.
TEST(PngWriter, WritesPremultipliedPixelsInStraightForm) {
    const Canvas canvas = canvasOf(6, 1,
                                   {{78, 78, 78, 200},     // the documented example
                                    {10, 20, 30, 0},       // transparent: colour dropped
                                    {1, 0, 2, 2},          // floor(floor(1*65535/2)/256) = 127
                                    {255, 128, 0, 255},    // opaque: unchanged
                                    {100, 50, 1, 100},     // c == a: 255
                                    {0, 0, 0, 1}});
    const auto decoded = pngtest::decodeWithSpng(encode(canvas));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->colourType, 6);
    // In the fifth pixel, 50 at alpha 100 gives floor(50 * 65535 / 100) = 32767, then floor(32767
    // / 256) = 127; 1 gives 655, then 2. The last pixel stays black but must keep its alpha of 1.
    const Bytes expected = {99, 99, 99, 200, 0, 0, 0, 0, 127, 0, 255, 2, 255, 128, 0, 255, 255, 127, 2, 100, 0, 0, 0, 1};
    EXPECT_EQ(decoded->rgba, expected);
}

}  // namespace
}  // namespace photocap::imaging
