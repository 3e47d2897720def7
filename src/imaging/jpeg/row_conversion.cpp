#include "imaging/jpeg/row_conversion.hpp"

#include <bit>
#include <cstring>

#include "imaging/picture/pixel_formulas.hpp"

namespace photocap::imaging::jpeg {
namespace {

using u16 = std::uint16_t;
using i16 = std::int16_t;

// One canvas pixel as a single 32-bit store: byte-wise stores of interleaved RGBA do not
// vectorise, a word per pixel does.
inline void putPixel(std::uint8_t* out, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    std::uint32_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        word = r | g << 8 | b << 16 | 0xFF000000u;
    } else {
        word = r << 24 | g << 16 | b << 8 | 0xFFu;
    }
    std::memcpy(out, &word, 4);
}

// floor(v * k / 65536) and (v * k) mod 65536 for signed 16-bit v and k: one pmulhw and one pmullw.
inline u16 mulHigh(u16 v, i16 k) { return static_cast<u16>((std::int32_t{static_cast<i16>(v)} * k) >> 16); }
inline u16 mulLow(u16 v, i16 k) { return static_cast<u16>(std::uint32_t{v} * static_cast<u16>(k)); }
// The carry out of a 16-bit addition.
inline u16 carry(u16 a, u16 b) { return static_cast<u16>(static_cast<u16>(a + b) < a); }
inline std::uint32_t clampToByte16(u16 v) {
    const i16 s = static_cast<i16>(v);
    return static_cast<std::uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

struct Rgb16 {
    u16 r, g, b;  // signed values before clamping, as 16-bit patterns
};

// yCbCrToRgb computed exactly in 16-bit lanes, twice as fast as the 32-bit form once vectorised.
// Every coefficient splits into a whole multiple of 65536 and a 16-bit remainder:
//   91881 = 65536 + 26345, -46802 = -65536 + 18734, 116130 = 2 * 65536 - 14942,
// and 65793 * Y = 65536 * Y + A with A = 257 * Y < 65536. So, for instance,
//   red = floor((65793 Y + 91881 cr) / 65536) = Y + cr + floor((A + 26345 cr) / 65536),
// and floor((A + 26345 cr) / 65536) is the high half of 26345 cr plus the carry out of adding
// its low half to A. The unit tests check this against yCbCrToRgb for all 2^24 inputs.
inline Rgb16 yCbCrToRgbWide(std::uint8_t luma, std::uint8_t blue, std::uint8_t red) {
    const u16 y = luma;
    const u16 cb = static_cast<u16>(blue - 128u);
    const u16 cr = static_cast<u16>(red - 128u);
    const u16 a = static_cast<u16>(y << 8 | y);
    const u16 r = static_cast<u16>(y + cr + mulHigh(cr, 26345) + carry(a, mulLow(cr, 26345)));
    const u16 lowCb = mulLow(cb, -22554);
    const u16 lowCr = mulLow(cr, 18734);
    const u16 g = static_cast<u16>(y - cr + mulHigh(cb, -22554) + mulHigh(cr, 18734) + carry(a, lowCb) +
                                   carry(static_cast<u16>(a + lowCb), lowCr));
    const u16 b = static_cast<u16>(y + 2 * cb + mulHigh(cb, -14942) + carry(a, mulLow(cb, -14942)));
    return {r, g, b};
}

template <unsigned shift>
void replicate(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, std::size_t n) {
    constexpr std::size_t block = std::size_t{1} << shift;
    const std::size_t whole = n >> shift;
    for (std::size_t j = 0; j < whole; ++j) {
        for (std::size_t k = 0; k < block; ++k) dst[j * block + k] = src[j];
    }
    for (std::size_t x = whole * block; x < n; ++x) dst[x] = src[whole];
}

}  // namespace

void replicateSamples(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, unsigned shift) {
    switch (shift) {
        case 0: std::memcpy(dst, src, n); break;
        case 1: replicate<1>(src, dst, n); break;
        default: replicate<2>(src, dst, n); break;
    }
}

void greyRowToRgba(const std::uint8_t* __restrict grey, std::uint8_t* __restrict out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) putPixel(out + 4 * x, grey[x], grey[x], grey[x]);
}

void yCbCrRowToRgba(const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb,
                    const std::uint8_t* __restrict cr, std::uint8_t* __restrict out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) {
        const Rgb16 c = yCbCrToRgbWide(y[x], cb[x], cr[x]);
        putPixel(out + 4 * x, clampToByte16(c.r), clampToByte16(c.g), clampToByte16(c.b));
    }
}

void rgbRowToRgba(const std::uint8_t* __restrict r, const std::uint8_t* __restrict g,
                  const std::uint8_t* __restrict b, std::uint8_t* __restrict out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) putPixel(out + 4 * x, r[x], g[x], b[x]);
}

void storedCmykRowToRgba(const std::uint8_t* __restrict c, const std::uint8_t* __restrict m,
                         const std::uint8_t* __restrict y, const std::uint8_t* __restrict k,
                         std::uint8_t* __restrict out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t black = static_cast<std::uint8_t>(255 - k[x]);
        putPixel(out + 4 * x, cmykChannel(static_cast<std::uint8_t>(255 - c[x]), black),
                 cmykChannel(static_cast<std::uint8_t>(255 - m[x]), black),
                 cmykChannel(static_cast<std::uint8_t>(255 - y[x]), black));
    }
}

void ycckRowToRgba(const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb,
                   const std::uint8_t* __restrict cr, const std::uint8_t* __restrict k,
                   std::uint8_t* __restrict out, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) {
        const Rgb16 ink = yCbCrToRgbWide(y[x], cb[x], cr[x]);
        const std::uint8_t black = static_cast<std::uint8_t>(255 - k[x]);
        putPixel(out + 4 * x, cmykChannel(static_cast<std::uint8_t>(clampToByte16(ink.r)), black),
                 cmykChannel(static_cast<std::uint8_t>(clampToByte16(ink.g)), black),
                 cmykChannel(static_cast<std::uint8_t>(clampToByte16(ink.b)), black));
    }
}

}  // namespace photocap::imaging::jpeg
