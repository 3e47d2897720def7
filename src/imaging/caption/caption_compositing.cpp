/*
 * Blends a glyph's coverage spans into the canvas, cutting them to its edges before any pixel is
 * touched.
 */
#include "imaging/caption/caption_compositing.hpp"

namespace photocap::imaging {

void compositeGlyph(Canvas& canvas, const GlyphImage& image, std::int64_t originX, std::int64_t originY) {
    const std::int64_t width = canvas.width();
    const std::int64_t height = canvas.height();
    for (const CoverageSpan& span : image) {
        const std::int64_t y = originY + span.row;
        if (y < 0 || y >= height) continue;
        // With originX -3, a span at x 1 of length 5 covers -2 to 3 and is cut to columns 0, 1 and
        // 2.
        std::int64_t left = originX + span.x;
        std::int64_t right = left + span.length;
        if (left < 0) left = 0;
        if (right > width) right = width;
        if (left >= right) continue;

        std::uint8_t* pixel = canvas.row(static_cast<std::uint32_t>(y)) + 4 * left;
        for (std::int64_t x = left; x < right; ++x, pixel += 4) {
            for (int channel = 0; channel < 4; ++channel) {
                // At coverage 255 the old value has no weight: red becomes 257 * 200 >> 8 = 200.
                pixel[channel] = compositeChannel(pixel[channel], captionColour[channel], span.coverage);
            }
        }
    }
}

}  // namespace photocap::imaging
