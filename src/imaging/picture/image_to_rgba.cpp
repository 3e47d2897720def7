#include "imaging/picture/image_to_rgba.hpp"

#include <cstddef>

#include "imaging/picture/pixel_formulas.hpp"

namespace photocap::imaging {
namespace {

void put(std::uint8_t* p, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

Canvas convert(const Grey8& src) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    for (std::size_t i = 0, n = src.samples.size(); i < n; ++i) {
        std::uint8_t v = src.samples[i];
        put(out + 4 * i, v, v, v, 255);
    }
    return dst;
}

Canvas convert(const Grey16& src) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    for (std::size_t i = 0, n = src.samples.size(); i < n; ++i) {
        std::uint8_t v = highByte(src.samples[i]);
        put(out + 4 * i, v, v, v, 255);
    }
    return dst;
}

// The chroma sample of luma pixel (x, y): each chroma sample covers its whole block.
struct ChromaStep {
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

Canvas convert(const YCbCr8& src) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    const ChromaStep step = chromaStep(src.ratio);
    for (std::uint32_t y = 0; y < src.height; ++y) {
        const std::uint8_t* luma = src.y.data() + std::size_t{y} * src.width;
        const std::size_t chromaRow = std::size_t{y >> step.yShift} * src.chromaWidth;
        const std::uint8_t* cb = src.cb.data() + chromaRow;
        const std::uint8_t* cr = src.cr.data() + chromaRow;
        std::uint8_t* out = dst.row(y);
        for (std::uint32_t x = 0; x < src.width; ++x) {
            Rgb8 c = yCbCrToRgb(luma[x], cb[x >> step.xShift], cr[x >> step.xShift]);
            put(out + 4 * std::size_t{x}, c.r, c.g, c.b, 255);
        }
    }
    return dst;
}

Canvas convert(const Cmyk8& src) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    const std::uint8_t* in = src.samples.data();
    for (std::size_t i = 0, n = std::size_t{src.width} * src.height; i < n; ++i) {
        const std::uint8_t* p = in + 4 * i;
        put(out + 4 * i, cmykChannel(p[0], p[3]), cmykChannel(p[1], p[3]), cmykChannel(p[2], p[3]), 255);
    }
    return dst;
}

Canvas convert(Canvas&& src) { return std::move(src); }

Canvas convert(const PremultipliedRgba16& src) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    for (std::size_t i = 0, n = src.samples.size(); i < n; ++i) out[i] = highByte(src.samples[i]);
    return dst;
}

Canvas convert(const StraightRgba8& src) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    const std::uint8_t* in = src.samples.data();
    for (std::size_t i = 0, n = std::size_t{src.width} * src.height; i < n; ++i) {
        const std::uint8_t* p = in + 4 * i;
        const std::uint8_t a = p[3];
        put(out + 4 * i, premultiply8(p[0], a), premultiply8(p[1], a), premultiply8(p[2], a), a);
    }
    return dst;
}

Canvas convert(const StraightRgba16& src) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    const std::uint16_t* in = src.samples.data();
    for (std::size_t i = 0, n = std::size_t{src.width} * src.height; i < n; ++i) {
        const std::uint16_t* p = in + 4 * i;
        const std::uint16_t a = p[3];
        put(out + 4 * i, premultiply16(p[0], a), premultiply16(p[1], a), premultiply16(p[2], a),
            highByte(a));
    }
    return dst;
}

Canvas convert(const Palette8& src) {
    // Premultiply the palette once; every pixel is then a copy of one of 256 entries.
    std::array<std::array<std::uint8_t, 4>, 256> premultiplied;
    for (std::size_t i = 0; i < 256; ++i) {
        const auto& c = src.colours[i];
        premultiplied[i] = {premultiply8(c[0], c[3]), premultiply8(c[1], c[3]),
                            premultiply8(c[2], c[3]), c[3]};
    }
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    for (std::size_t i = 0, n = src.indices.size(); i < n; ++i) {
        const auto& c = premultiplied[src.indices[i]];
        put(out + 4 * i, c[0], c[1], c[2], c[3]);
    }
    return dst;
}

}  // namespace

Canvas imageToRGBA(Picture src) {
    return std::visit([](auto&& model) { return convert(std::move(model)); }, std::move(src));
}

}  // namespace photocap::imaging
