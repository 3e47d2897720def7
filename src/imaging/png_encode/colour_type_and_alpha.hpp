#pragma once
// The raw PNG rows made from the canvas: red, green, blue for an opaque canvas (colour type 2),
// straight red, green, blue, alpha otherwise (colour type 6).

#include <cstddef>
#include <cstdint>
#include <span>

namespace photocap::imaging {

enum class PngColourType : std::uint8_t { truecolour = 2, truecolourAlpha = 6 };

inline unsigned bytesPerPixel(PngColourType type) {
    return type == PngColourType::truecolour ? 3u : 4u;
}

// True when every alpha sample of the RGBA pixels is 255.
bool allOpaque(std::span<const std::uint8_t> rgbaPixels);

// One colour sample of a premultiplied pixel in straight form: floor(floor(c * 65535 / a) / 256);
// 0 for alpha 0. A sample above its alpha is no premultiplied colour and comes out as 255.
std::uint8_t straightSample(std::uint8_t c, std::uint8_t alpha);

// Writes the raw bytes of `pixels` premultiplied RGBA pixels to out (bytesPerPixel(type) each).
void convertPixels(PngColourType type, const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* out);

}  // namespace photocap::imaging
