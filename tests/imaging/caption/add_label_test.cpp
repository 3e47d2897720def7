// Drawing one line: geometry, sub-pixel placement, kerning, skipped glyphs, UTF-8 and clipping.
// Block glyphs make every expected pixel a number that can be worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/caption/add_label.hpp"
#include "imaging/caption/captions.hpp"
#include "support/caption_fixtures.hpp"

namespace photocap::imaging {
namespace {

using caption_test::InkRun;
using caption_test::filledCanvas;
using test::FontRecipe;
using caption_test::inkRuns;
using caption_test::maskAt;

void draw(Canvas& canvas, const Font& font, std::string_view label, std::int64_t x = 32) {
    addLabel(canvas, font, {.x = x}, 0, label);
}

TEST(AddLabel, SevenBaselinesOfAThousandPixelCanvasWithEveryLineStartingAt32) {
    const Font font = caption_test::parsedFont(caption_test::blockFontRecipe());
    Canvas canvas = filledCanvas(300, 1000);
    CaptionTexts texts;
    texts.fill("A");
    drawCaptions(canvas, font, texts);
    const std::uint32_t baselines[] = {968, 866, 764, 662, 560, 458, 356};
    for (std::uint32_t baseline : baselines) {
        // The block is 10 x 20 from the origin: pixel rows baseline-20 .. baseline-1.
        EXPECT_EQ(inkRuns(canvas, baseline - 1), (std::vector<InkRun>{{32, 42}})) << baseline;
        EXPECT_EQ(inkRuns(canvas, baseline - 20), (std::vector<InkRun>{{32, 42}})) << baseline;
        EXPECT_EQ(maskAt(canvas, 32, baseline - 1), 255) << baseline;
        EXPECT_TRUE(inkRuns(canvas, baseline).empty()) << baseline;
        EXPECT_TRUE(inkRuns(canvas, baseline - 21).empty()) << baseline;
    }
}

// A font where one unit is 1/64 pixel: the block 'A' spans 0..640 (10 pixels) and the spacer
// glyph 'I' draws nothing and advances by its test-chosen width.
Font subpixelFont(std::uint16_t spacerAdvance, test::Contour block = test::rectangle(0, 0, 640, 1280)) {
    test::FontRecipe recipe;
    recipe.unitsPerEm = 6144;
    recipe.glyphs = {{{}, 0, {}}, {test::simpleGlyph({block}), 640, {}}, {{}, spacerAdvance, {}}};
    recipe.characters = {{U'A', 1}, {U'I', 2}};
    return caption_test::parsedFont(recipe);
}

TEST(AddLabel, GlyphImageUsesThePenRoundedToAQuarterPixel) {
    struct Case {
        std::uint16_t spacer;  // 1/64 pixel
        const char* label;
        std::uint8_t column32, column42;  // coverage of the block's first and last partial column
        std::uint8_t column33;
    };
    const std::vector<Case> cases = {
        {0, "IA", 255, 0, 255},
        {7, "IA", 255, 0, 255},      // 7/64 rounds down to 0
        {8, "IA", 192, 64, 255},     // 8/64 is half a quarter: rounds up to 1/4
        {24, "IA", 128, 128, 255},   // to 2/4
        {40, "IA", 64, 192, 255},    // to 3/4
        {56, "IA", 0, 255, 255},     // to a whole pixel
        {8, "IIA", 192, 64, 255},    // the pen keeps 16/64 exactly, it is not rounded per glyph
        {4, "IIIIA", 192, 64, 255},  // four steps of 4/64 that would each round to 0
    };
    for (const auto& c : cases) {
        Canvas canvas = filledCanvas(60, 60);  // baseline 28: the block covers rows 8 to 27
        draw(canvas, subpixelFont(c.spacer), c.label);
        EXPECT_EQ(maskAt(canvas, 32, 20), c.column32) << c.spacer << " " << c.label;
        EXPECT_EQ(maskAt(canvas, 42, 20), c.column42) << c.spacer << " " << c.label;
        EXPECT_EQ(maskAt(canvas, 33, 20), c.column33) << c.spacer << " " << c.label;
        EXPECT_EQ(maskAt(canvas, 31, 20), 0) << c.spacer << " " << c.label;
    }
}

TEST(AddLabel, CoordinatesRoundHalfAwayFromZeroAndOrientationDoesNotMatter) {
    // At 12288 units per em one unit is half of 1/64 pixel. Each case: the block's left edge in
    // units, and the coverage of its first column.
    struct Case {
        const char* name;
        test::Contour block;
        std::uint8_t column32;
        std::uint8_t column31;
    };
    const std::vector<Case> cases = {
        {"1 unit is 1/2 of 1/64, rounded up to 1/64", test::rectangle(1, 0, 1280, 2560), 252, 0},
        {"3 units are 3/2 of 1/64, rounded up to 2/64", test::rectangle(3, 0, 1280, 2560), 248, 0},
        {"-1 unit rounds away from zero to -1/64", test::rectangle(-1, 0, 1280, 2560), 255, 4},
        {"counter-clockwise contour, a quarter in", test::reversed(test::rectangle(32, 0, 1280, 2560)), 192, 0},
        {"clockwise contour, a quarter in", test::rectangle(32, 0, 1280, 2560), 192, 0},
    };
    for (const auto& c : cases) {
        test::FontRecipe recipe;
        recipe.unitsPerEm = 12288;
        recipe.glyphs = {{{}, 0, {}}, {test::simpleGlyph({c.block}), 0, 0}};
        recipe.characters = {{U'A', 1}};
        // lsb 0 with xMin != 0 moves the origin; keep the glyph at its own coordinates instead.
        recipe.glyphs[1].lsb = static_cast<std::int16_t>(c.block[0].x < c.block[2].x ? c.block[0].x : c.block[2].x);
        Canvas canvas = filledCanvas(60, 60);
        draw(canvas, caption_test::parsedFont(recipe), "A");
        EXPECT_EQ(maskAt(canvas, 32, 20), c.column32) << c.name;
        EXPECT_EQ(maskAt(canvas, 31, 20), c.column31) << c.name;
    }
}

TEST(AddLabel, OriginIsXMinLessLeftSideBearing) {
    // 'B' has its ink at x 1..5; the point xMin - lsb sits on the pen.
    struct Case {
        std::optional<std::int16_t> lsb;
        InkRun ink;
    };
    for (const auto& [lsb, ink] : std::vector<Case>{{1, {33, 37}}, {3, {35, 39}}, {-2, {30, 34}}, {0, {32, 36}}}) {
        auto recipe = caption_test::blockFontRecipe();
        recipe.glyphs[2].lsb = lsb;
        Canvas canvas = filledCanvas(60, 60);
        draw(canvas, caption_test::parsedFont(recipe), "B");
        EXPECT_EQ(inkRuns(canvas, 20), (std::vector<InkRun>{ink})) << *lsb;
    }
}

TEST(AddLabel, KerningFollowsTheLastDrawnGlyph) {
    auto recipe = caption_test::blockFontRecipe();
    // (missing glyph, A), (X, A) and (X, B) must never apply: nothing is drawn before the first
    // glyph, and X cannot be loaded, so it never becomes the previous glyph.
    recipe.kerning = {{0, 1, 5}, {1, 2, -3}, {3, 1, 7}, {3, 2, 9}, {2, 1, 2}};
    const Font font = caption_test::parsedFont(recipe);
    // On a 60-pixel canvas the baseline is row 28: 'A' covers rows 8..27, the taller 'B' reaches
    // row 0, so row 3 shows the B glyphs alone and row 20 everything.
    struct Case {
        const char* label;
        std::vector<InkRun> row3, row20;
    };
    const std::vector<Case> cases = {
        {"A", {}, {{32, 42}}},
        {"XA", {}, {{32, 42}}},
        {"B", {{33, 37}}, {{33, 37}}},
        {"XB", {{33, 37}}, {{33, 37}}},
        {"AB", {{42, 46}}, {{32, 46}}},   // B's pen: 32 + 12 - 3
        {"AXB", {{42, 46}}, {{32, 46}}},  // B pairs with A, not with X
        {"BAB", {{33, 37}, {51, 55}}, {{33, 37}, {41, 55}}},  // A at 32 + 7 + 2, B at 41 + 12 - 3
    };
    for (const auto& c : cases) {
        Canvas canvas = filledCanvas(100, 60);
        draw(canvas, font, c.label);
        EXPECT_EQ(inkRuns(canvas, 3), c.row3) << c.label;
        EXPECT_EQ(inkRuns(canvas, 20), c.row20) << c.label;
    }
}

// The pair (previous, next) is added before the next glyph is loaded, so when that glyph turns
// out to be unloadable its kerning has already moved the pen.
TEST(AddLabel, KerningWithAnUnloadableGlyphStaysApplied) {
    auto recipe = caption_test::blockFontRecipe();
    recipe.kerning = {{1, 2, -3}, {1, 3, 4}};
    Canvas canvas = filledCanvas(100, 60);
    draw(canvas, caption_test::parsedFont(recipe), "AXB");
    EXPECT_EQ(inkRuns(canvas, 3), (std::vector<InkRun>{{46, 50}}));  // 32 + 12 + 4 - 3, ink from x 1
}

TEST(AddLabel, InvalidUtf8DrawsOneReplacementGlyphPerByte) {
    struct Case {
        const char* name;
        std::string label;
        std::vector<InkRun> row27;  // the bottom row, where every glyph has ink
    };
    const std::vector<Case> cases = {
        {"stray continuation byte", "\x80", {{32, 35}}},
        {"byte 0xFF between letters", "A\xFF" "A", {{32, 42}, {44, 47}, {48, 58}}},
        {"sequence cut off by the end", "\xE2\x82", {{32, 35}, {36, 39}}},
        {"overlong slash", "\xC0\xAF", {{32, 35}, {36, 39}}},
        {"surrogate", "\xED\xA0\x80", {{32, 35}, {36, 39}, {40, 43}}},
        {"an encoded U+FFFD is the same glyph", "\xEF\xBF\xBD", {{32, 35}}},
        {"valid but unmapped: the missing glyph", "\xC3\xA9", {{32, 38}}},
    };
    const Font font = caption_test::parsedFont(caption_test::blockFontRecipe());
    for (const auto& c : cases) {
        Canvas canvas = filledCanvas(100, 60);
        draw(canvas, font, c.label);
        EXPECT_EQ(inkRuns(canvas, 27), c.row27) << c.name;
    }

    auto withoutReplacement = caption_test::blockFontRecipe();
    withoutReplacement.characters.pop_back();
    Canvas canvas = filledCanvas(100, 60);
    draw(canvas, caption_test::parsedFont(withoutReplacement), "\xFF");
    EXPECT_EQ(inkRuns(canvas, 27), (std::vector<InkRun>{{32, 38}})) << "U+FFFD unmapped: glyph 0";
}

TEST(AddLabel, FullCoverageGivesTheCaptionColourWhateverWasThere) {
    const Font font = caption_test::parsedFont(caption_test::blockFontRecipe());
    for (caption_test::Rgba background : {caption_test::Rgba{0, 0, 0, 0}, caption_test::Rgba{255, 255, 255, 255},
                                          caption_test::Rgba{13, 200, 77, 128}}) {
        Canvas canvas = filledCanvas(60, 60, background);
        draw(canvas, font, "A");
        for (std::uint32_t y = 8; y < 28; ++y) {
            for (std::uint32_t x = 32; x < 42; ++x) {
                ASSERT_EQ(caption_test::pixelAt(canvas, x, y), (caption_test::Rgba{200, 100, 0, 255})) << x << "," << y;
            }
        }
        EXPECT_EQ(caption_test::pixelAt(canvas, 31, 20), background);
        EXPECT_EQ(caption_test::pixelAt(canvas, 42, 20), background);
    }
}

TEST(AddLabel, ClipsToTheCanvasWithoutFailing) {
    const Font font = caption_test::parsedFont(caption_test::blockFontRecipe());
    CaptionTexts texts;
    texts.fill("AAAAAA");

    // 50 pixels high: line 0's baseline is row 18, so its blocks lose their top 2 rows; line 1's
    // baseline is at -84 and it draws nothing. 60 wide: the third block is cut at the edge.
    Canvas low = filledCanvas(60, 50);
    drawCaptions(low, font, texts);
    for (std::uint32_t y = 0; y < 18; ++y) EXPECT_EQ(inkRuns(low, y), (std::vector<InkRun>{{32, 42}, {44, 54}, {56, 60}})) << y;
    for (std::uint32_t y = 18; y < 50; ++y) EXPECT_TRUE(inkRuns(low, y).empty()) << y;

    for (auto [width, height] : {std::pair{1u, 1u}, {0u, 10u}, {10u, 0u}, {0u, 0u}, {1u, 1000u}, {2000u, 1u}}) {
        Canvas tiny = filledCanvas(width, height);
        drawCaptions(tiny, font, texts);
        addLabel(tiny, font, {.x = -40, .y = 0}, 0, "AAAA");
    }
}

TEST(AddLabel, ClippedGlyphKeepsItsPixels) {
    // A slanted contour has partial coverage everywhere along its edges. Drawn across the left
    // and top edges of a small canvas it must match the same glyph on a large canvas, cropped.
    test::FontRecipe recipe;
    recipe.glyphs = {{{}, 0, {}}, {test::simpleGlyph({{{0, 0}, {7, 31, false}, {25, 37}, {19, 3}}}), 30, 0}};
    recipe.characters = {{U'A', 1}};
    const Font font = caption_test::parsedFont(recipe);
    Canvas large = filledCanvas(80, 80);  // baseline 48
    addLabel(large, font, {.x = 20}, 0, "A");
    Canvas small = filledCanvas(30, 54);  // baseline 22: rows 26 higher; x 9 is 11 further left
    addLabel(small, font, {.x = 9}, 0, "A");
    for (std::uint32_t y = 0; y < small.height(); ++y) {
        for (std::uint32_t x = 0; x < small.width(); ++x) {
            ASSERT_EQ(maskAt(small, x, y), maskAt(large, x + 11, y + 26)) << x << "," << y;
        }
    }
}

TEST(AddLabel, FontsAndSizesThatCannotBeScaledDrawNothing) {
    auto zeroEm = caption_test::blockFontRecipe();
    zeroEm.unitsPerEm = 0;
    const Font block = caption_test::parsedFont(caption_test::blockFontRecipe());
    struct Case {
        const char* name;
        const Font& font;
        std::int64_t size;
    };
    const Font zero = caption_test::parsedFont(zeroEm);
    for (const auto& c : std::vector<Case>{{"0 units per em", zero, 96},
                                           {"a size whose scale passes 32 bits", block, std::int64_t{1} << 40},
                                           {"the largest size", block, INT64_MAX},
                                           {"the smallest size", block, INT64_MIN}}) {
        Canvas canvas = filledCanvas(60, 60);
        addLabel(canvas, c.font, {.fontSize = c.size}, 0, "AB");
        for (std::uint32_t y = 0; y < 60; ++y) EXPECT_TRUE(inkRuns(canvas, y).empty()) << c.name;
    }
}

TEST(AddLabel, GlyphTooLargeToDrawStillAdvances) {
    // At 16 units per em one unit is 6 pixels: the block of 3000 units reaches 18000 pixels past
    // the pen, beyond the drawable extent. It draws nothing; 'B' still follows at its advance.
    FontRecipe recipe;
    recipe.unitsPerEm = 16;
    recipe.glyphs = {{{}, 0, {}}, {test::simpleGlyph({test::rectangle(0, 0, 3000, 2)}), 2, {}},
                     {test::simpleGlyph({test::rectangle(0, 0, 1, 3)}), 1, {}}};
    recipe.characters = {{U'A', 1}, {U'B', 2}};
    Canvas canvas = filledCanvas(100, 60);
    draw(canvas, caption_test::parsedFont(recipe), "AB");
    EXPECT_EQ(inkRuns(canvas, 27), (std::vector<InkRun>{{44, 50}}));
}

TEST(AddLabel, PenArithmeticWrapsInsteadOfOverflowing) {
    const Font font = caption_test::parsedFont(caption_test::blockFontRecipe());
    const auto drawn = [&](std::int64_t x, std::int64_t y) {
        Canvas canvas = filledCanvas(60, 60);
        addLabel(canvas, font, {.x = x, .y = y}, 0, "AB");
        return canvas;
    };
    // The pen is x * 64 and (height - y) * 64 modulo 2^32: a position 2^26 pixels away, or one
    // whose product wraps, lands where its remainder does.
    struct Case {
        std::int64_t x, y, sameAsX, sameAsY;
    };
    for (const Case& c : {Case{32 + (std::int64_t{1} << 26), 32, 32, 32}, Case{32 - (std::int64_t{1} << 26), 32, 32, 32},
                          Case{32, 32 + (std::int64_t{1} << 26), 32, 32}, Case{INT64_MAX, 32, -1, 32},
                          Case{INT64_MIN, 32, 0, 32}}) {
        const Canvas expected = drawn(c.sameAsX, c.sameAsY);
        EXPECT_FALSE(inkRuns(expected, 27).empty());
        const Canvas canvas = drawn(c.x, c.y);
        EXPECT_TRUE(std::equal(canvas.bytes().begin(), canvas.bytes().end(), expected.bytes().begin()))
            << "x " << c.x << ", y " << c.y;
    }
    // Extremes in every argument at once must stay defined (the sanitizer build checks that).
    Canvas canvas = filledCanvas(60, 60);
    for (std::int64_t extreme : {INT64_MAX, INT64_MIN, std::int64_t{1} << 31, -(std::int64_t{1} << 31)}) {
        addLabel(canvas, font, {.y = extreme, .lineHeight = extreme}, extreme, "AB");
        addLabel(canvas, font, {.fontSize = 1000, .x = extreme, .y = extreme, .lineHeight = 1}, 1, "AB");
    }
}

}  // namespace
}  // namespace photocap::imaging
