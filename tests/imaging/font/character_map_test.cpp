// Code point to glyph lookups: the choice of subtable and the arithmetic of formats 4 and 12.

#include <gtest/gtest.h>

#include "imaging/font/font.hpp"
#include "support/font_builder.hpp"

namespace photocap::imaging {
namespace {

using test::Bytes;

Font fontWithCmap(Bytes cmap, std::uint16_t glyphCount = 2) {
    auto recipe = test::minimalFontRecipe();
    while (recipe.glyphs.size() < glyphCount) recipe.glyphs.push_back({{}, 10, {}});
    recipe.cmap = std::move(cmap);
    auto font = parseFont(test::buildFont(recipe));
    EXPECT_TRUE(font.has_value()) << font.error().text;
    return std::move(*font);
}

struct Lookup {
    char32_t codePoint;
    GlyphIndex glyph;
};

void expectLookups(const Font& font, const std::vector<Lookup>& lookups) {
    for (const auto& [codePoint, glyph] : lookups) {
        EXPECT_EQ(font.glyphIndex(codePoint), glyph) << "U+" << std::hex << static_cast<std::uint32_t>(codePoint);
    }
}

TEST(CharacterMap, Format4IdDeltaSegments) {
    // 'a'..'e' -> 10..14; U+0192 -> 3 through a negative delta; 0xFFF0..0xFFF2 wrap modulo 65536.
    const Font font = fontWithCmap(test::cmapTable({{3, 1,
        test::cmapFormat4Segments({{U'a', U'e', 10 - 'a', {}},
                                   {0x0192, 0x0192, 3 - 0x0192, {}},
                                   {0xFFF0, 0xFFF2, 0x0020, {}}}), {}}}));
    expectLookups(font, {{U'a', 10}, {U'c', 12}, {U'e', 14}, {U'`', 0}, {U'f', 0},
                         {0x0192, 3}, {0x0191, 0}, {0xFFF0, 0x0010}, {0xFFF2, 0x0012},
                         {0xFFFF, 0}, {0x10000, 0}, {0x1F600, 0}});
}

TEST(CharacterMap, Format4GlyphIdArrayThroughIdRangeOffset) {
    // Two array segments; a 0 entry means unmapped even with a delta, other entries get the delta.
    const Font font = fontWithCmap(test::cmapTable({{3, 1,
        test::cmapFormat4Segments({{U'0', U'3', 0, {7, 0, 9, 4}},
                                   {U'x', U'z', 100, {1, 0, 65500}}}), {}}}));
    expectLookups(font, {{U'0', 7}, {U'1', 0}, {U'2', 9}, {U'3', 4}, {U'4', 0},
                         {U'x', 101}, {U'y', 0}, {U'z', (65500 + 100) & 0xFFFF}, {U'w', 0}});
}

TEST(CharacterMap, Format12Groups) {
    const Font font = fontWithCmap(test::cmapTable({{3, 10,
        test::cmapFormat12({{0x20, 0x7E, 1}, {0x0192, 0x0192, 200}, {0x1F600, 0x1F64F, 300},
                            {0x10FFFF, 0x10FFFF, 0xFFFFFFFF}}), {}}}));
    expectLookups(font, {{0x20, 1}, {U'A', 1 + 0x41 - 0x20}, {0x7E, 0x5F}, {0x7F, 0}, {0x1F, 0},
                         {0x0192, 200}, {0x1F600, 300}, {0x1F64F, 379}, {0x1F650, 0},
                         {0x10FFFF, 0xFFFFFFFF}});
}

TEST(CharacterMap, SubtableChoice) {
    const Bytes toGlyph1 = test::cmapFormat4(std::vector<std::pair<char32_t, std::uint16_t>>{{U'A', 1}});
    const Bytes toGlyph2 = test::cmapFormat4(std::vector<std::pair<char32_t, std::uint16_t>>{{U'A', 2}});
    const Bytes toGlyph3 = test::cmapFormat4(std::vector<std::pair<char32_t, std::uint16_t>>{{U'A', 3}});
    struct Case {
        const char* name;
        std::vector<test::EncodingRecord> records;
        GlyphIndex glyphOfA;
    };
    const std::vector<Case> cases = {
        {"the first Unicode-platform record with encoding 3 or 4 wins at once",
         {{3, 1, toGlyph1, {}}, {0, 4, toGlyph2, {}}, {0, 3, toGlyph3, {}}}, 2},
        {"other Unicode-platform encodings do not count",
         {{0, 1, toGlyph1, {}}, {3, 1, toGlyph2, {}}}, 2},
        {"otherwise the last Windows record with encoding 0, 1 or 10",
         {{3, 1, toGlyph1, {}}, {3, 0, toGlyph2, {}}, {1, 0, toGlyph3, {}}}, 2},
        {"Windows encoding 10 after encoding 1",
         {{3, 1, toGlyph1, {}}, {3, 10, toGlyph3, {}}}, 3},
    };
    for (const auto& c : cases) {
        const Font font = fontWithCmap(test::cmapTable(c.records), 4);
        EXPECT_EQ(font.glyphIndex(U'A'), c.glyphOfA) << c.name;
    }
}

TEST(CharacterMap, CutOffArraysReadAsUnmapped) {
    // The segment arrays of a format 4 subtable and the groups of a format 12 one run past the
    // end of cmap: the lookups that would need the missing entries give glyph 0.
    Bytes segments = test::cmapTable({{3, 1,
        test::cmapFormat4Segments({{U'a', U'a', 1, {}}, {U'b', U'b', 0, {5}}}), {}}});
    segments.resize(segments.size() - 3);  // loses the glyph id of 'b' and part of the last entry
    const Font format4 = fontWithCmap(segments);
    expectLookups(format4, {{U'a', U'a' + 1}, {U'b', 0}, {U'c', 0}});

    Bytes groups = test::cmapTable({{3, 10, test::cmapFormat12({{U'a', U'a', 1}, {U'b', U'b', 2}}), {}}});
    groups.resize(groups.size() - 1);
    const Font format12 = fontWithCmap(groups);
    expectLookups(format12, {{U'a', 1}, {U'b', 0}});
}

TEST(CharacterMap, IdRangeOffsetPointingOutsideCmapIsUnmapped) {
    Bytes cmap = test::cmapTable({{3, 1, test::cmapFormat4Segments({{U'a', U'b', 0, {5, 6}}}), {}}});
    // idRangeOffset of the first segment: header 4 + record 8, subtable header 14, then two
    // segments' endCode, the pad, startCode and idDelta.
    test::putU16(cmap, 12 + 14 + 2 * 2 + 2 + 2 * 2 + 2 * 2, 0xFFF0);
    const Font font = fontWithCmap(cmap);
    expectLookups(font, {{U'a', 0}, {U'b', 0}});
}

}  // namespace
}  // namespace photocap::imaging
