/*
 * Turns complete component planes into an opaque RGBA canvas, one pixel at a time, through the
 * shared colour formulas. The YCbCr form finds the chroma for each pixel by shifting its
 * coordinates, while the CMYK form walks interleaved pixels in one pass. Both trust the sizes in
 * the model, so the sample vectors must be filled to match.
 */
#include "support/jpeg_reference_models.hpp"

#include <cstddef>

#include "imaging/picture/pixel_formulas.hpp"

namespace photocap::testing {
namespace {

struct ChromaStep {
    // Powers of two: a shift of 2 lets four neighbouring pixels share one sample.
    unsigned xShift, yShift;
};

ChromaStep chromaStep(ChromaRatio ratio) {
    switch (ratio) {
        case ChromaRatio::r444: return {0, 0};
        case ChromaRatio::r422: return {1, 0};
        case ChromaRatio::r420: return {1, 1};
        case ChromaRatio::r440: return {0, 1};
        case ChromaRatio::r411: return {2, 0};
        case ChromaRatio::r410: return {2, 1};
    }
    return {0, 0};
}

void put(std::uint8_t* p, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
}

}  // namespace

imaging::Canvas referenceCanvas(const YCbCr8& src) {
    imaging::Canvas dst = imaging::Canvas::allocateChecked(src.width, src.height);
    const ChromaStep step = chromaStep(src.ratio);
    for (std::uint32_t y = 0; y < src.height; ++y) {
        const std::uint8_t* luma = src.y.data() + std::size_t{y} * src.width;
        // Rows advance by chromaWidth, because subsampled planes round up: width 5 at r420 has 3
        // chroma columns, while 5 >> 1 is 2.
        const std::size_t chromaRow = std::size_t{y >> step.yShift} * src.chromaWidth;
        const std::uint8_t* cb = src.cb.data() + chromaRow;
        const std::uint8_t* cr = src.cr.data() + chromaRow;
        std::uint8_t* out = dst.row(y);
        for (std::uint32_t x = 0; x < src.width; ++x) {
            // At r420, pixel (5, 3) takes chroma column 2 of row 1.
            const imaging::Rgb8 c = imaging::yCbCrToRgb(luma[x], cb[x >> step.xShift], cr[x >> step.xShift]);
            put(out + 4 * std::size_t{x}, c.r, c.g, c.b);
        }
    }
    return dst;
}

imaging::Canvas referenceCanvas(const Cmyk8& src) {
    imaging::Canvas dst = imaging::Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    const std::uint8_t* in = src.samples.data();
    // One index serves both buffers, as each has four bytes per pixel and no gaps between rows.
    for (std::size_t i = 0, n = std::size_t{src.width} * src.height; i < n; ++i) {
        const std::uint8_t* p = in + 4 * i;
        put(out + 4 * i, imaging::cmykChannel(p[0], p[3]), imaging::cmykChannel(p[1], p[3]),
            imaging::cmykChannel(p[2], p[3]));
    }
    return dst;
}

}  // namespace photocap::testing
