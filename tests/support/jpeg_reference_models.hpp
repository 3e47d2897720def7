#pragma once
// The picture models of the reference decoder: full component planes as libjpeg-turbo gives them
// raw, turned into the canvas by the colour formulas sample by sample. The decoder under test
// converts rows straight into the canvas and never makes these models.

#include <cstdint>
#include <vector>

#include "imaging/picture/canvas.hpp"

namespace photocap::testing {

// How many luma pixels share one chroma sample, horizontally x vertically.
enum class ChromaRatio { r444, r422, r420, r440, r411, r410 };

struct YCbCr8 {
    std::uint32_t width = 0, height = 0;
    ChromaRatio ratio = ChromaRatio::r444;
    std::vector<std::uint8_t> y;       // width per row
    std::vector<std::uint8_t> cb, cr;  // chromaWidth per row, chromaHeight rows
    std::uint32_t chromaWidth = 0, chromaHeight = 0;
};

// Ink values: 0 is no ink, 255 full ink.
struct Cmyk8 {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> samples;  // C, M, Y, K per pixel
};

// Each chroma sample covers its whole block; colours by yCbCrToRgb.
imaging::Canvas referenceCanvas(const YCbCr8& picture);
// Every ink on white by cmykChannel, opaque.
imaging::Canvas referenceCanvas(const Cmyk8& picture);

}  // namespace photocap::testing
