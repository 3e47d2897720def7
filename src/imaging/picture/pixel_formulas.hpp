#pragma once
// The exact whole-number colour formulas of the canvas conversion. They are inline and branch-light
// so that the row loops built on them vectorise.

#include <cstdint>

namespace photocap::imaging {

struct Rgb8 {
    std::uint8_t r, g, b;
};

inline std::uint8_t clampToByte(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// JFIF YCbCr to RGB in 16-bit fixed point; the arithmetic shift is the floor division by 65536.
inline Rgb8 yCbCrToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
    const std::int32_t cbs = std::int32_t{cb} - 128;
    const std::int32_t crs = std::int32_t{cr} - 128;
    const std::int32_t y1 = 65793 * std::int32_t{y};
    return {clampToByte((y1 + 91881 * crs) >> 16),
            clampToByte((y1 - 22554 * cbs - 46802 * crs) >> 16),
            clampToByte((y1 + 116130 * cbs) >> 16)};
}

// One colour channel of CMYK ink values (0 no ink, 255 full ink) on white.
inline std::uint8_t cmykChannel(std::uint8_t ink, std::uint8_t black) {
    const std::uint32_t c = 65535u - 257u * ink;
    const std::uint32_t k = 65535u - 257u * black;
    return static_cast<std::uint8_t>((c * k / 65535u) >> 8);
}

// Straight 8-bit colour to premultiplied: floor(floor(c * 257 * a / 255) / 256).
inline std::uint8_t premultiply8(std::uint8_t c, std::uint8_t a) {
    return static_cast<std::uint8_t>((std::uint32_t{c} * 257u * a / 255u) >> 8);
}

// Straight 16-bit colour to premultiplied 8-bit: floor(floor(c * a / 65535) / 256).
inline std::uint8_t premultiply16(std::uint16_t c, std::uint16_t a) {
    return static_cast<std::uint8_t>((std::uint32_t{c} * a / 65535u) >> 8);
}

// 16-bit samples keep their high byte; they are never rounded to the nearest 8-bit value.
inline std::uint8_t highByte(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

}  // namespace photocap::imaging
