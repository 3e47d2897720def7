#pragma once
// The per-row kernels that turn decoded JPEG sample rows into canvas rows (RGBA, alpha 255) by
// the exact formulas of pixel_formulas.hpp. Every input row is full width: subsampled components
// are first spread out with replicateSamples. The loops are written so that the compiler
// vectorises them; they are the hot path of every photo.

#include <cstddef>
#include <cstdint>

namespace photocap::imaging::jpeg {

// dst[x] = src[x >> shift] for x < n: each sample repeated over its block of 1 << shift pixels.
void replicateSamples(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, unsigned shift);

void greyRowToRgba(const std::uint8_t* grey, std::uint8_t* out, std::size_t n);
void yCbCrRowToRgba(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                    std::uint8_t* out, std::size_t n);
void rgbRowToRgba(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                  std::size_t n);
// Adobe CMYK as stored (colour transform 0): every sample is 255 minus the ink value.
void storedCmykRowToRgba(const std::uint8_t* c, const std::uint8_t* m, const std::uint8_t* y,
                         const std::uint8_t* k, std::uint8_t* out, std::size_t n);
// Adobe YCCK: Y, Cb, Cr give the inks C, M, Y through the YCbCr formula; K is stored inverted.
void ycckRowToRgba(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                   const std::uint8_t* k, std::uint8_t* out, std::size_t n);

}  // namespace photocap::imaging::jpeg
