#pragma once
// Canvases, fonts and pixel probes shared by the caption tests.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/font/font.hpp"
#include "imaging/picture/canvas.hpp"
#include "support/font_builder.hpp"

namespace photocap::imaging::caption_test {

using Rgba = std::array<std::uint8_t, 4>;

inline Canvas filledCanvas(std::uint32_t width, std::uint32_t height, Rgba colour = {0, 0, 0, 0}) {
    Canvas canvas = Canvas::allocateChecked(width, height);
    for (std::size_t i = 0; i < canvas.sizeBytes(); i += 4) {
        for (std::size_t c = 0; c < 4; ++c) canvas.data()[i + c] = colour[c];
    }
    return canvas;
}

inline Rgba pixelAt(const Canvas& canvas, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = canvas.row(y) + 4 * std::size_t{x};
    return {p[0], p[1], p[2], p[3]};
}

// Over transparent black the alpha channel is exactly the mask byte: floor(257 m / 256) = m.
inline std::uint8_t maskAt(const Canvas& canvas, std::uint32_t x, std::uint32_t y) {
    return pixelAt(canvas, x, y)[3];
}

struct InkRun {
    std::uint32_t begin, end;  // columns, end exclusive
    bool operator==(const InkRun&) const = default;
};

// The runs of inked pixels along one row.
inline std::vector<InkRun> inkRuns(const Canvas& canvas, std::uint32_t y) {
    std::vector<InkRun> runs;
    for (std::uint32_t x = 0; x < canvas.width(); ++x) {
        if (maskAt(canvas, x, y) == 0) continue;
        if (!runs.empty() && runs.back().end == x) {
            runs.back().end = x + 1;
        } else {
            runs.push_back({x, x + 1});
        }
    }
    return runs;
}

inline Font parsedFont(const test::FontRecipe& recipe) {
    auto font = parseFont(test::buildFont(recipe));
    EXPECT_TRUE(font.has_value()) << font.error().text;
    return std::move(*font);
}

// Block glyphs at 96 units per em, where one font unit is one pixel at 96 points:
//   0 missing glyph  6 x 12, advance 8      3 'X'  cannot be loaded, advance 50
//   1 'A'  10 x 20,  advance 12             4 ' '  no outline, advance 10
//   2 'B'  x 1..5, 30 high, advance 7       5 U+FFFD  3 x 3, advance 4
inline test::FontRecipe blockFontRecipe() {
    test::FontRecipe recipe;
    recipe.glyphs = {
        {test::simpleGlyph({test::rectangle(0, 0, 6, 12)}), 8, {}},
        {test::simpleGlyph({test::rectangle(0, 0, 10, 20)}), 12, {}},
        {test::simpleGlyph({test::rectangle(1, 0, 5, 30)}), 7, {}},
        {test::glyphHeader(-2), 50, {}},
        {{}, 10, {}},
        {test::simpleGlyph({test::rectangle(0, 0, 3, 3)}), 4, {}},
    };
    recipe.characters = {{U'A', 1}, {U'B', 2}, {U'X', 3}, {U' ', 4}, {U'\uFFFD', 5}};
    return recipe;
}

inline std::optional<std::vector<std::uint8_t>> realFontBytes() {
    auto file = std::fopen(PHOTOCAP_FONT_PATH, "rb");
    if (file == nullptr) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// The caption font parsed; nothing when its file is missing.
inline std::optional<Font> realFont() {
    auto bytes = realFontBytes();
    if (!bytes) return std::nullopt;
    auto font = parseFont(std::move(*bytes));
    EXPECT_TRUE(font.has_value()) << font.error().text;
    if (!font) return std::nullopt;
    return std::move(*font);
}

}  // namespace photocap::imaging::caption_test
