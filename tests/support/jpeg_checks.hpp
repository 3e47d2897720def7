#pragma once
// Small helpers shared by the JPEG decoder tests.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "imaging/jpeg/jpeg_decoder.hpp"
#include "imaging/picture/canvas.hpp"
#include "support/jpeg_builder.hpp"

namespace photocap::testing {

// The decoded canvas; an empty one (and a test failure) when decoding failed.
inline imaging::Canvas decodedCanvas(const Bytes& file, imaging::Canvas reused = {}) {
    auto picture = imaging::decodeJpeg(file, nullptr, std::move(reused));
    if (!picture) {
        ADD_FAILURE() << "decoding failed: " << picture.error().text;
        return {};
    }
    if (!std::holds_alternative<imaging::Canvas>(*picture)) {
        ADD_FAILURE() << "the decoder returned a picture model other than the canvas";
        return {};
    }
    return std::get<imaging::Canvas>(std::move(*picture));
}

// The failure text, or "decoded" when the file decoded.
inline std::string decodeFailure(const Bytes& file) {
    auto picture = imaging::decodeJpeg(file);
    return picture ? std::string("decoded") : picture.error().text;
}

// Compares size and every sample, naming the first pixel that differs.
inline void expectSameCanvas(const imaging::Canvas& actual, const imaging::Canvas& expected) {
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    for (std::uint32_t y = 0; y < expected.height(); ++y) {
        for (std::uint32_t x = 0; x < expected.width(); ++x) {
            const std::uint8_t* a = actual.row(y) + 4 * std::size_t{x};
            const std::uint8_t* e = expected.row(y) + 4 * std::size_t{x};
            if (a[0] != e[0] || a[1] != e[1] || a[2] != e[2] || a[3] != e[3]) {
                FAIL() << "pixel (" << x << ", " << y << ") is " << int{a[0]} << "," << int{a[1]} << "," << int{a[2]}
                       << "," << int{a[3]} << ", expected " << int{e[0]} << "," << int{e[1]} << "," << int{e[2]}
                       << "," << int{e[3]};
            }
        }
    }
}

}  // namespace photocap::testing
