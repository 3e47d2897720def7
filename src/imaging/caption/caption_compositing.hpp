#pragma once
// Source-over of the uniform caption colour through a glyph's coverage mask onto the canvas.

#include <array>
#include <cstdint>

#include "imaging/caption/coverage_span.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

// Red, green, blue, alpha; opaque, so premultiplied and straight agree.
inline constexpr std::array<std::uint8_t, 4> captionColour{200, 100, 0, 255};

// One channel: destination byte d, source byte s, mask byte m (m > 0). With M = 257 m and
// A = 257 (65535 - M) the result is floor(floor((d A + 257 s M) / 65535) / 256). The sum is at
// most 65535 * 65535, so unsigned 32 bits hold it.
constexpr std::uint8_t compositeChannel(std::uint8_t d, std::uint8_t s, std::uint8_t m) {
    const std::uint32_t mask = 257u * m;
    const std::uint32_t keep = 257u * (65535u - mask);
    return static_cast<std::uint8_t>((d * keep + 257u * s * mask) / 65535u >> 8);
}

// Composites every span of `image` with the glyph's pixel origin at canvas position
// (originX, originY); what falls outside the canvas is dropped and the rest stays aligned.
void compositeGlyph(Canvas& canvas, const GlyphImage& image, std::int64_t originX, std::int64_t originY);

}  // namespace photocap::imaging
