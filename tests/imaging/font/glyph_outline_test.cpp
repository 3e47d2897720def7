// Decoding glyph outlines: simple glyphs, compound placement, metrics and the glyphs that cannot
// be loaded.

#include <gtest/gtest.h>

#include "imaging/font/font.hpp"
#include "support/font_builder.hpp"

namespace photocap::imaging {
namespace {

using test::Bytes;
using test::Component;
using test::Contour;
using test::TestGlyph;

// Builds fonts in memory from recipes, parses them and compares what loadGlyph and
// horizontalMetrics return with values worked out by hand. A test hands its glyphs to recipeWith,
// which puts them after two fixed ones, so the first of them is glyph 2 and compounds can refer to
// the triangle as glyph 1. parsed then turns the recipe into a Font, and expectPoints compares the
// outline point by point. Broken glyphs must not stop the font from parsing: parsed expects
// success, and only loadGlyph may refuse.
Font parsed(const test::FontRecipe& recipe) {
    auto font = parseFont(test::buildFont(recipe));
    EXPECT_TRUE(font.has_value()) << font.error().text;
    return std::move(*font);
}

// Glyph 0 is the missing-glyph box, glyph 1 the triangle (10,0) (0,20) (30,40) with its middle
// point off the curve; the test's glyphs follow from index 2.
test::FontRecipe recipeWith(std::vector<TestGlyph> glyphs) {
    test::FontRecipe recipe;
    recipe.glyphs = {{test::simpleGlyph({test::rectangle(0, 0, 6, 12)}), 8, {}},
                   {test::simpleGlyph({{{10, 0}, {0, 20, false}, {30, 40}}}), 50, 0}};
    for (auto& g : glyphs) recipe.glyphs.push_back(std::move(g));
    return recipe;
}

struct Point {
    double x, y;
    bool onCurve;
};

// The size check comes first because the loop indexes both lists by the expected count. A failed
// ASSERT leaves this helper only, so the calling test goes on with its own checks.
void expectPoints(const GlyphOutline& outline, const std::vector<Point>& expected, const char* name = "") {
    ASSERT_EQ(outline.points.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(outline.points[i].x, expected[i].x) << name << " point " << i;
        EXPECT_DOUBLE_EQ(outline.points[i].y, expected[i].y) << name << " point " << i;
        EXPECT_EQ(outline.points[i].onCurve, expected[i].onCurve) << name << " point " << i;
    }
}

TEST(GlyphOutline, SimpleGlyphRoundTripsEveryCoordinateForm) {
    // Steps of 0 (repeated coordinate), 1 to 255 either way (byte form), beyond 255 either way
    // (word form), and a run of equal flags long enough to need a repeat count.
    Contour first = {{0, 0}, {0, 255}, {-255, 255, false}, {-256, -1000}, {32000, -1000}, {-700, 30000}};
    Contour second;
    for (std::int16_t i = 0; i < 40; ++i) second.push_back({static_cast<std::int16_t>(5 * i), 7, i % 2 == 0});
    // These 300 points share one flag value: on the curve, with small positive steps in x and y. A
    // flag can repeat at most 255 more times, so the run cannot fit in one repeat record. The 40
    // points before alternate on and off the curve, so their flags do not repeat.
    for (std::int16_t i = 0; i < 300; ++i) second.push_back({static_cast<std::int16_t>(200 + i), static_cast<std::int16_t>(8 + i)});

    for (bool longOffsets : {true, false}) {
        auto recipe = recipeWith({{test::simpleGlyph({first, second}), 77, -3}});
        // Short loca entries hold half the byte offset and long ones the whole, so the same glyph
        // has to be found through both forms.
        recipe.longLocaOffsets = longOffsets;
        const auto outline = parsed(recipe).loadGlyph(2);
        ASSERT_TRUE(outline.has_value());
        std::vector<Point> expected;
        for (const auto& contour : {first, second}) {
            for (const auto& p : contour) expected.push_back({double(p.x), double(p.y), p.onCurve});
        }
        expectPoints(*outline, expected);
        // Ends are indices of last points, counted over the whole outline: 6 points end at 5, and
        // 40 + 300 more end at 345.
        EXPECT_EQ(outline->contourEnds, (std::vector<std::uint32_t>{5, 345}));
        EXPECT_EQ(outline->advanceWidth, 77);
        EXPECT_DOUBLE_EQ(outline->originX, -700.0 - -3.0);  // xMin - lsb
    }
}

TEST(GlyphOutline, ComponentPlacement) {
    // Scales are fixed point with 14 fraction bits: 16384 is 1, 8192 is 0.5, and 24576 below is
    // 1.5.
    constexpr std::int16_t one = 16384, half = 8192;
    struct Case {
        const char* name;
        Component component;
        std::vector<Point> points;
    };
    // Expected points are the triangle scaled first, then moved. For the quarter turn, (a, b, c,
    // d) gives x' = a*x + c*y and y' = b*x + d*y, so (30, 40) becomes (-40, 30). A scaled offset
    // goes through the scale too: (10, 20) at one half moves by (5, 10), so (10, 0) lands on (10,
    // 10). Unscaled, the same point lands on (15, 20).
    const std::vector<Case> cases = {
        {"byte offsets", {1, 5, -7, {}, 0, false}, {{15, -7, true}, {5, 13, false}, {35, 33, true}}},
        {"word offsets", {1, 300, -200, {}, 0, false}, {{310, -200, true}, {300, -180, false}, {330, -160, true}}},
        {"uniform scale", {1, 2, 0, {half}, 0, false}, {{7, 0, true}, {2, 10, false}, {17, 20, true}}},
        {"x and y scale", {1, 0, 0, {-one, 24576}, 0, false}, {{-10, 0, true}, {0, 30, false}, {-30, 60, true}}},
        {"two by two: a quarter turn", {1, 0, 0, {0, one, -one, 0}, 0, false},
         {{0, 10, true}, {-20, 0, false}, {-40, 30, true}}},
        {"scaled offset", {1, 10, 20, {half}, test::scaledOffsetFlag, false},
         {{10, 10, true}, {5, 20, false}, {20, 30, true}}},
        {"unscaled offset wins over scaled", {1, 10, 20, {half}, test::scaledOffsetFlag | test::unscaledOffsetFlag, false},
         {{15, 20, true}, {10, 30, false}, {25, 40, true}}},
    };
    for (const auto& c : cases) {
        const auto outline = parsed(recipeWith({{test::compoundGlyph({c.component}), 60, {}}})).loadGlyph(2);
        ASSERT_TRUE(outline.has_value()) << c.name;
        expectPoints(*outline, c.points, c.name);
        EXPECT_EQ(outline->contourEnds, (std::vector<std::uint32_t>{2})) << c.name;
    }
}

TEST(GlyphOutline, ComponentsAppendTheirContoursAndMetricsFollowUseMyMetrics) {
    // Glyph 2: the box (40..50) advance 90 lsb 35. Glyph 3: triangle then box moved by 4, with
    // the compound's own header xMin 0.
    const Bytes box = test::simpleGlyph({test::rectangle(40, 0, 50, 10)});
    for (bool useBoxMetrics : {false, true}) {
        Component boxPart{2, 4, 0, {}, useBoxMetrics ? test::useMyMetricsFlag : std::uint16_t{0}, false};
        const auto outline = parsed(recipeWith({{box, 90, 35}, {test::compoundGlyph({{1, 0, 0, {}, 0, false}, boxPart}, -3), 70, 2}}))
                                 .loadGlyph(3);
        ASSERT_TRUE(outline.has_value());
        EXPECT_EQ(outline->points.size(), 7u);
        EXPECT_EQ(outline->contourEnds, (std::vector<std::uint32_t>{2, 6}));
        // The triangle takes points 0 to 2, so point 3 is the box's first corner: 40 moved by 4.
        EXPECT_DOUBLE_EQ(outline->points[3].x, 44);
        if (useBoxMetrics) {
            EXPECT_EQ(outline->advanceWidth, 90);
            // The box's own origin, 40 - 35 = 5, moves along with the component's offset of 4 and
            // gives 9. In the other branch the compound's header xMin and its own bearing count:
            // -3 - 2 = -5.
            EXPECT_DOUBLE_EQ(outline->originX, 40 - 35 + 4);
        } else {
            EXPECT_EQ(outline->advanceWidth, 70);
            EXPECT_DOUBLE_EQ(outline->originX, -3 - 2);
        }
    }
}

TEST(GlyphOutline, GlyphWithoutDataHasNoPointsButItsMetrics) {
    const auto outline = parsed(recipeWith({{{}, 33, 4}})).loadGlyph(2);
    ASSERT_TRUE(outline.has_value());
    EXPECT_TRUE(outline->points.empty());
    EXPECT_EQ(outline->advanceWidth, 33);
    // With no header to read, xMin counts as 0, so the origin is 0 - 4.
    EXPECT_DOUBLE_EQ(outline->originX, -4);
}

TEST(GlyphOutline, MetricsPastNumberOfHMetricsTakeTheLastAdvance) {
    auto recipe = recipeWith({{{}, 33, 4}, {{}, 99, -6}});
    // Only glyphs 0 and 1 keep a full advance and bearing pair; glyphs 2 and 3 keep a bearing
    // alone. Their advances 33 and 99 are therefore lost and glyph 1's 50 stands in, while the
    // bearings 4 and -6 survive.
    recipe.numberOfHMetrics = 2;
    const Font font = parsed(recipe);
    EXPECT_EQ(font.horizontalMetrics(1).advanceWidth, 50);
    EXPECT_EQ(font.horizontalMetrics(2).advanceWidth, 50);
    EXPECT_EQ(font.horizontalMetrics(2).leftSideBearing, 4);
    EXPECT_EQ(font.horizontalMetrics(3).advanceWidth, 50);
    EXPECT_EQ(font.horizontalMetrics(3).leftSideBearing, -6);
    EXPECT_EQ(font.loadGlyph(3)->advanceWidth, 50);
}

// A chain of compound glyphs from index `first` down to the triangle, each one level deeper.
std::vector<TestGlyph> chain(std::size_t length, std::size_t first) {
    std::vector<TestGlyph> glyphs;
    for (std::size_t i = 0; i < length; ++i) {
        // Link i sits at index first + i and refers to the one after it; the last link refers to
        // glyph 1. `first` must be the index where the chain lands in the recipe, or the links
        // point at the wrong glyphs. Each link shifts x by 1, so the final x shows how many were
        // applied.
        const auto next = static_cast<std::uint16_t>(i + 1 == length ? 1 : first + i + 1);
        glyphs.push_back({test::compoundGlyph({{next, 1, 0, {}, 0, false}}), 10, {}});
    }
    return glyphs;
}

TEST(GlyphOutline, NestingBelowThirtyTwoLevelsLoads) {
    // Glyph 2 is depth 0 and glyphs 2 to 32 are the links. One more link, as in the refused
    // chain(32, 2) below, puts the triangle at depth 32, so the two tests pin the limit from both
    // sides.
    const auto outline = parsed(recipeWith(chain(31, 2))).loadGlyph(2);  // the triangle at depth 31
    ASSERT_TRUE(outline.has_value());
    EXPECT_DOUBLE_EQ(outline->points[0].x, 10 + 31);
}

TEST(GlyphOutline, GlyphsThatCannotBeLoaded) {
    Bytes endsGoBack = test::simpleGlyph({test::rectangle(0, 0, 5, 5), test::rectangle(0, 0, 5, 5)});
    // The contour ends start after the 10-byte header, two bytes each, so offset 12 is the second
    // one. It would be 7 for two rectangles of four points.
    test::putU16(endsGoBack, 12, 3);  // the second contour ends where the first does
    Bytes tooManyPoints = test::glyphHeader(1);
    // A last point index of 40000 declares 40001 points.
    test::putU16(tooManyPoints, 10, 40000);

    struct Case {
        const char* name;
        std::vector<TestGlyph> glyphs;
    };
    const std::vector<Case> cases = {
        {"components nested 32 levels deep", chain(32, 2)},
        {"a component placed by matching points", {{test::compoundGlyph({{1, 0, 0, {}, 0, true}}), 10, {}}}},
        {"contour count -2", {{test::glyphHeader(-2), 10, {}}}},
        {"a compound glyph that contains itself", {{test::compoundGlyph({{2, 0, 0, {}, 0, false}}), 10, {}}}},
        {"a component beyond the glyph count", {{test::compoundGlyph({{9, 0, 0, {}, 0, false}}), 10, {}}}},
        {"data shorter than the header", {{Bytes{0, 1, 0, 0}, 10, {}}}},
        {"contour ends that do not increase", {{endsGoBack, 10, {}}}},
        {"more points than an outline can hold", {{tooManyPoints, 10, {}}}},
        {"a compound glyph without its component", {{test::glyphHeader(-1), 10, {}}}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parsed(recipeWith(c.glyphs)).loadGlyph(2).has_value()) << c.name;
    }
    // With no glyphs added the font holds only 0 and 1, so 2 is the first index out of range.
    EXPECT_FALSE(parsed(recipeWith({})).loadGlyph(2).has_value()) << "an index at the glyph count";
}

TEST(GlyphOutline, ComponentReuseIsBounded) {
    // Each level holds the next one twice: 2^20 references if followed to the end.
    std::vector<TestGlyph> glyphs;
    for (std::uint16_t level = 0; level < 20; ++level) {
        // Level n is glyph 2 + n, and level 19 refers to the triangle.
        const auto next = static_cast<std::uint16_t>(level + 1 == 20 ? 1 : 2 + level + 1);
        glyphs.push_back({test::compoundGlyph({{next, 0, 0, {}, 0, false}, {next, 0, 0, {}, 0, false}}), 10, {}});
    }
    const Font font = parsed(recipeWith(glyphs));
    // Twenty levels stay below the nesting limit of 32, so this refusal has to come from a limit
    // on the number of components. Glyph 12 is level 10 and has ten doublings left, which still
    // loads.
    EXPECT_FALSE(font.loadGlyph(2).has_value());
    EXPECT_TRUE(font.loadGlyph(12).has_value()) << "2^10 references stay within the limit";
}

TEST(GlyphOutline, EveryCutOffSimpleGlyphIsRefused) {
    Contour curve;
    for (std::int16_t i = 0; i < 12; ++i) curve.push_back({static_cast<std::int16_t>(i * i * 7), static_cast<std::int16_t>(300 - i * 40), i % 3 != 0});
    const Bytes whole = test::simpleGlyph({curve, test::rectangle(-500, -500, 500, 500)});
    // Starts at 1 because a glyph of zero bytes is a valid empty one. The cuts fall in the header,
    // contour ends, flags and coordinates, with both byte and word steps among the latter.
    for (std::size_t length = 1; length < whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(parsed(recipeWith({{cut, 10, 0}})).loadGlyph(2).has_value()) << "length " << length;
    }
    // The uncut glyph must load, or the refusals above could have some other cause.
    EXPECT_TRUE(parsed(recipeWith({{whole, 10, 0}})).loadGlyph(2).has_value());
}

}  // namespace
}  // namespace photocap::imaging
