/*
 * Checks a canvas against a flat list of expected RGBA bytes and returns a gtest result, so that a
 * test wrapping the call in EXPECT_TRUE prints the message on failure. The size is compared first,
 * since the samples can only be matched by position when both shapes agree. The walk then runs in
 * row order and stops at the first difference.
 */
#pragma once
// Comparing a canvas with the expected samples, naming the first pixel that differs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture/canvas.hpp"

namespace photocap::testing {

inline ::testing::AssertionResult canvasEquals(const imaging::Canvas& canvas, std::uint32_t width, std::uint32_t height,
                                               const std::vector<std::uint8_t>& expected) {
    if (canvas.width() != width || canvas.height() != height) {
        return ::testing::AssertionFailure()
               << "canvas is " << canvas.width() << "x" << canvas.height() << ", expected " << width << "x" << height;
    }
    const std::uint8_t* got = canvas.data();
    // The expected list sets the length of the walk, so callers pass width x height x 4 bytes.
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            if (got[i + c] != expected[i + c]) {
                // At width 13, byte 60 belongs to pixel 15, reported as (2, 1).
                const std::size_t pixel = i / 4;
                return ::testing::AssertionFailure()
                       << "pixel (" << pixel % width << ", " << pixel / width << ") is (" << int{got[i]} << ","
                       << int{got[i + 1]} << "," << int{got[i + 2]} << "," << int{got[i + 3]} << "), expected ("
                       << int{expected[i]} << "," << int{expected[i + 1]} << "," << int{expected[i + 2]} << ","
                       << int{expected[i + 3]} << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace photocap::testing
