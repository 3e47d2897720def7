// Fonts that pass every load-time check yet are broken or odd: collections, fonts without glyph
// data, and byte-level damage. None may crash or read outside the data (run under ASan).

#include <gtest/gtest.h>

#include "imaging/font/font.hpp"
#include "support/font_builder.hpp"

namespace photocap::imaging {
namespace {

using test::Bytes;

// Every lookup a caption could make of the font.
void exercise(const Font& font) {
    for (char32_t c : {U'A', U'0', U' ', U'\u0192', U'\uFFFD', char32_t{0x1F600}}) {
        const GlyphIndex glyph = font.glyphIndex(c);
        (void)font.kerning(glyph, glyph);
        (void)font.horizontalMetrics(glyph);
        (void)font.loadGlyph(glyph);
    }
    for (GlyphIndex glyph = 0; glyph < font.glyphCount() + 2u; ++glyph) (void)font.loadGlyph(glyph);
}

TEST(MalformedFont, CollectionUsesItsFirstFont) {
    for (std::uint32_t version : {0x00010000u, 0x00020000u}) {
        auto recipe = test::minimalFontRecipe();
        recipe.kerning = {{1, 1, -3}};
        const auto font = parseFont(test::assembleCollection(test::fontTables(recipe), version, 2));
        ASSERT_TRUE(font.has_value()) << font.error().text;
        EXPECT_EQ(font->glyphIndex(U'A'), 1u);
        EXPECT_EQ(font->kerning(1, 1), -3);
        const auto outline = font->loadGlyph(1);
        ASSERT_TRUE(outline.has_value());
        EXPECT_EQ(outline->points.size(), 4u);
        EXPECT_DOUBLE_EQ(outline->points[2].x, 10);
    }
}

TEST(MalformedFont, GlyphDataProblemsMakeGlyphsUnloadable) {
    using Edit = std::function<void(test::Tables&)>;
    struct Case {
        const char* name;
        Edit edit;
        bool glyphOneLoads;
    };
    const std::vector<Case> cases = {
        {"no loca and no glyf", [](test::Tables& t) { test::removeTable(t, "loca"); test::removeTable(t, "glyf"); }, false},
        {"no glyf", [](test::Tables& t) { test::removeTable(t, "glyf"); }, false},
        {"loca shorter than the glyph count", [](test::Tables& t) { test::tableBytes(t, "loca").resize(8); }, false},
        {"loca running backwards", [](test::Tables& t) { test::putU32(test::tableBytes(t, "loca"), 8, 2); }, false},
        {"loca beyond glyf", [](test::Tables& t) { test::putU32(test::tableBytes(t, "loca"), 8, 0x7FFFFFFF); }, false},
        {"glyph count beyond loca and hmtx", [](test::Tables& t) {
             test::putU16(test::tableBytes(t, "maxp"), 4, 500);
             test::tableBytes(t, "hmtx").resize(4 * 2 + 2 * 498);
         }, true},
        {"units per em 0", [](test::Tables& t) { test::putU16(test::tableBytes(t, "head"), 18, 0); }, true},
        {"no hmtx entries at all", [](test::Tables& t) {
             test::putU16(test::tableBytes(t, "maxp"), 4, 0);
             test::putU16(test::tableBytes(t, "hhea"), 34, 0);
             test::tableBytes(t, "hmtx").clear();
         }, false},
    };
    for (const auto& c : cases) {
        test::Tables tables = test::fontTables(test::minimalFontRecipe());
        c.edit(tables);
        const auto font = parseFont(test::assembleFont(tables));
        ASSERT_TRUE(font.has_value()) << c.name << ": " << font.error().text;
        EXPECT_EQ(font->loadGlyph(1).has_value(), c.glyphOneLoads) << c.name;
        exercise(*font);
    }
}

TEST(MalformedFont, EmptyGlyphsNeedNoGlyfTable) {
    auto recipe = test::minimalFontRecipe();
    for (auto& g : recipe.glyphs) g.data.clear();
    test::Tables tables = test::fontTables(recipe);
    test::removeTable(tables, "glyf");
    const auto font = parseFont(test::assembleFont(tables));
    ASSERT_TRUE(font.has_value());
    const auto outline = font->loadGlyph(1);
    ASSERT_TRUE(outline.has_value());
    EXPECT_TRUE(outline->points.empty());
    EXPECT_EQ(outline->advanceWidth, 12);
}

TEST(MalformedFont, FlagRepeatsPastTheLastPointAreCutShort) {
    Bytes glyph = test::simpleGlyph({{{0, 0}, {0, 0}, {0, 0}}});
    // header 10, one end point, instruction length: the flags follow at 14, written as one flag
    // with a repeat of 2. Ask for 200 repeats instead; the coordinates still follow the count.
    ASSERT_EQ(glyph[14] & 0x08, 0x08);
    glyph[15] = 200;
    auto recipe = test::minimalFontRecipe();
    recipe.glyphs[1].data = glyph;
    const auto font = parseFont(test::buildFont(recipe));
    ASSERT_TRUE(font.has_value());
    const auto outline = font->loadGlyph(1);
    ASSERT_TRUE(outline.has_value());
    EXPECT_EQ(outline->points.size(), 3u);
}

// Every byte of a small font with a kern table and a compound glyph, set to a few telling values:
// whatever still parses is looked up from end to end.
TEST(MalformedFont, ByteDamageNeverCrashes) {
    auto recipe = test::minimalFontRecipe();
    recipe.glyphs.push_back({test::compoundGlyph({{1, 3, 0, {8192}, test::useMyMetricsFlag, false}, {0, -2, 5, {}, 0, false}}), 20, {}});
    recipe.characters = {{U'A', 1}, {U'0', 2}, {U'\u0192', 2}};
    recipe.kerning = {{1, 2, -4}, {2, 1, 6}};
    const Bytes original = test::buildFont(recipe);
    ASSERT_TRUE(parseFont(original).has_value());
    std::size_t parsedCount = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes damaged = original;
            damaged[i] = value;
            const auto font = parseFont(std::move(damaged));
            if (!font) continue;
            ++parsedCount;
            exercise(*font);
        }
    }
    EXPECT_GT(parsedCount, original.size());
}

}  // namespace
}  // namespace photocap::imaging
