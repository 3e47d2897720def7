// The vectorised YCbCr kernel computes the formula in 16-bit pieces; it must agree with
// yCbCrToRgb everywhere.

#include <gtest/gtest.h>

#include <vector>

#include "imaging/jpeg/row_conversion.hpp"
#include "imaging/picture/pixel_formulas.hpp"

namespace photocap::imaging::jpeg {
namespace {

TEST(RowConversion, YCbCrKernelAgreesWithTheFormulaForAllInputs) {
    // One row per luma value: every (Cb, Cr) pair, with an odd tail so the scalar remainder of the
    // vector loop is exercised too.
    const std::size_t n = 256 * 256 + 3;
    std::vector<std::uint8_t> cb(n), cr(n), y(n), out(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        cb[i] = static_cast<std::uint8_t>(i >> 8);
        cr[i] = static_cast<std::uint8_t>(i);
    }
    for (int luma = 0; luma < 256; ++luma) {
        std::fill(y.begin(), y.end(), static_cast<std::uint8_t>(luma));
        yCbCrRowToRgba(y.data(), cb.data(), cr.data(), out.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const Rgb8 e = yCbCrToRgb(y[i], cb[i], cr[i]);
            const std::uint8_t* p = out.data() + 4 * i;
            if (p[0] != e.r || p[1] != e.g || p[2] != e.b || p[3] != 255) {
                FAIL() << "Y " << luma << " Cb " << int{cb[i]} << " Cr " << int{cr[i]} << ": " << int{p[0]} << ","
                       << int{p[1]} << "," << int{p[2]} << "," << int{p[3]} << " instead of " << int{e.r} << ","
                       << int{e.g} << "," << int{e.b} << ",255";
            }
        }
    }
}

TEST(RowConversion, YCbCrKnownValues) {
    struct Case {
        std::uint8_t y, cb, cr, r, g, b;
    };
    const Case cases[] = {
        {127, 127, 127, 126, 128, 125},
        {255, 128, 128, 255, 255, 255},
        {0, 128, 128, 0, 0, 0},
        {255, 0, 0, 76, 255, 29},
    };
    for (const Case& c : cases) {
        std::uint8_t out[4];
        yCbCrRowToRgba(&c.y, &c.cb, &c.cr, out, 1);
        EXPECT_EQ(out[0], c.r);
        EXPECT_EQ(out[1], c.g);
        EXPECT_EQ(out[2], c.b);
        EXPECT_EQ(out[3], 255);
    }
}

}  // namespace
}  // namespace photocap::imaging::jpeg
