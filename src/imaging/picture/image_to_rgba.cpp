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
