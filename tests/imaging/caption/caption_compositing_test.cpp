// Source-over of the caption colour through one mask byte.

#include <gtest/gtest.h>

#include "imaging/caption/caption_compositing.hpp"
#include "support/caption_fixtures.hpp"

namespace photocap::imaging {
namespace {

using caption_test::Rgba;

Rgba composite(Rgba destination, std::uint8_t mask) {
    Rgba out;
    for (std::size_t c = 0; c < 4; ++c) out[c] = compositeChannel(destination[c], captionColour[c], mask);
    return out;
}

TEST(CaptionCompositing, EdgeValues) {
    struct Case {
        Rgba destination;
        std::uint8_t mask;
        Rgba result;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 255}, 128, {100, 50, 0, 255}},
        {{255, 255, 255, 255}, 128, {228, 177, 127, 255}},
        {{0, 0, 0, 0}, 128, {100, 50, 0, 128}},
        {{255, 255, 255, 255}, 1, {255, 255, 254, 255}},
        {{255, 255, 255, 255}, 255, {200, 100, 0, 255}},
        {{0, 0, 0, 0}, 255, {200, 100, 0, 255}},
        {{17, 250, 3, 60}, 255, {200, 100, 0, 255}},
        {{0, 0, 0, 0}, 1, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(composite(c.destination, c.mask), c.result) << int(c.mask);
    }
}

TEST(CaptionCompositing, OpaqueStaysOpaqueAndTransparentTakesTheMaskAsAlpha) {
    for (int m = 1; m < 256; ++m) {
        const auto mask = static_cast<std::uint8_t>(m);
        EXPECT_EQ(composite({90, 180, 30, 255}, mask)[3], 255) << m;
        EXPECT_EQ(composite({0, 0, 0, 0}, mask)[3], mask) << m;
    }
}

TEST(CaptionCompositing, SpansAreClippedAndStayAligned) {
    // Spans hanging over each edge of a 4 x 3 canvas; coverage differs per span so any shift
    // would show. Mask byte 255 paints the caption colour.
    Canvas canvas = caption_test::filledCanvas(4, 3);
    const GlyphImage image = {
        {-2, 0, 4, 255},   // row 0: x -2..1, so pixels 0 and 1
        {3, 1, 5, 128},    // row 1: x 3..7, so pixel 3
        {0, 2, 1, 1},      // row 2, pixel 0
        {1, -1, 2, 255},   // above the canvas
        {-10, 1, 3, 255},  // entirely left
        {0, 1, 0, 255},    // empty
    };
    compositeGlyph(canvas, image, 0, 0);
    const std::vector<std::vector<std::uint8_t>> alpha = {{255, 255, 0, 0}, {0, 0, 0, 128}, {1, 0, 0, 0}};
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(caption_test::maskAt(canvas, x, y), alpha[y][x]) << x << "," << y;
    }

    Canvas moved = caption_test::filledCanvas(4, 3);
    compositeGlyph(moved, image, 2, 1);  // every span 2 right and 1 down
    const std::vector<std::vector<std::uint8_t>> movedAlpha = {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}};
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(caption_test::maskAt(moved, x, y), movedAlpha[y][x]) << x << "," << y;
    }
}

}  // namespace
}  // namespace photocap::imaging
