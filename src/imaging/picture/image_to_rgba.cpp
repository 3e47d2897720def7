/*
 * Turns each picture model into the premultiplied RGBA 8 canvas. imageToRGBA picks the convert
 * overload for the model held; all but the one for Canvas go through eachPixel, which allocates
 * the canvas and calls the model's formula once per pixel.
 */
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

// The one walk over a model's pixels: pixel(out, i) writes canvas pixel i. What stays per model
// is only its formula, inlined into each loop so that every loop keeps its constant strides.
template <class Model, class Pixel>
Canvas eachPixel(const Model& src, Pixel pixel) {
    Canvas dst = Canvas::allocateChecked(src.width, src.height);
    std::uint8_t* out = dst.data();
    // One index serves source and canvas because neither has gaps between rows: at width 100, i =
    // 250 is row 2, column 50, written at byte 1000.
    for (std::size_t i = 0, n = std::size_t{src.width} * src.height; i < n; ++i) pixel(out + 4 * i, i);
    return dst;
}

Canvas convert(const Grey8& src) {
    return eachPixel(src, [&](std::uint8_t* p, std::size_t i) {
        const std::uint8_t v = src.samples[i];
        put(p, v, v, v, 255);
    });
}

Canvas convert(const Grey16& src) {
    return eachPixel(src, [&](std::uint8_t* p, std::size_t i) {
        const std::uint8_t v = highByte(src.samples[i]);
        put(p, v, v, v, 255);
    });
}

// Already in the target format, so the block changes owner and the sample addresses stay the same.
Canvas convert(Canvas&& src) { return std::move(src); }

Canvas convert(const PremultipliedRgba16& src) {
    return eachPixel(src, [&](std::uint8_t* p, std::size_t i) {
        const std::uint16_t* s = &src.samples[4 * i];
        // Cutting colour and alpha alike to the high byte keeps every colour that was no larger
        // than its alpha so.
        put(p, highByte(s[0]), highByte(s[1]), highByte(s[2]), highByte(s[3]));
    });
}

Canvas convert(const StraightRgba8& src) {
    return eachPixel(src, [&](std::uint8_t* p, std::size_t i) {
        const std::uint8_t* s = &src.samples[4 * i];
        const std::uint8_t a = s[3];
        put(p, premultiply8(s[0], a), premultiply8(s[1], a), premultiply8(s[2], a), a);
    });
}

Canvas convert(const StraightRgba16& src) {
    return eachPixel(src, [&](std::uint8_t* p, std::size_t i) {
        const std::uint16_t* s = &src.samples[4 * i];
        const std::uint16_t a = s[3];
        // The product uses the full 16-bit alpha, which is cut only for storing. As the product
        // never exceeds that alpha, no stored colour exceeds the stored alpha.
        put(p, premultiply16(s[0], a), premultiply16(s[1], a), premultiply16(s[2], a), highByte(a));
    });
}

Canvas convert(const Palette8& src) {
    // Premultiply the palette once; every pixel is then a copy of one of 256 entries.
    std::array<std::array<std::uint8_t, 4>, 256> premultiplied;
    for (std::size_t i = 0; i < 256; ++i) {
        const auto& c = src.colours[i];
        // For example, {200, 100, 50, 128} becomes {100, 50, 25, 128}; at alpha 255 a colour stays
        // as it is, at 0 it becomes 0.
        premultiplied[i] = {premultiply8(c[0], c[3]), premultiply8(c[1], c[3]),
                            premultiply8(c[2], c[3]), c[3]};
    }
    return eachPixel(src, [&](std::uint8_t* p, std::size_t i) {
        const auto& c = premultiplied[src.indices[i]];
        put(p, c[0], c[1], c[2], c[3]);
    });
}

}  // namespace

Canvas imageToRGBA(Picture src) {
    // The inner std::move is needed because a named model is an lvalue, which convert(Canvas&&)
    // would not accept.
    return std::visit([](auto&& model) { return convert(std::move(model)); }, std::move(src));
}

}  // namespace photocap::imaging
