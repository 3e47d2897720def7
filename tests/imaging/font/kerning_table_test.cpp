// Kerning pairs from the first kern subtable.

#include <gtest/gtest.h>

#include "imaging/font/font.hpp"
#include "support/font_builder.hpp"

namespace photocap::imaging {
namespace {

// Looks up kerning in fonts built around a chosen list of pairs. The helper builds the separate
// tables, cuts cutBytes off the end of kern, and only then assembles and parses the font, so the
// subtable's pair count still states the full list. cutBytes must not exceed the table's size.
Font fontWithKerning(const std::vector<test::KernPair>& pairs, std::size_t cutBytes = 0) {
    test::Tables tables = test::fontTables([&] {
        auto recipe = test::minimalFontRecipe();
        recipe.kerning = pairs;
        return recipe;
    }());
    auto& kern = test::tableBytes(tables, "kern");
    kern.resize(kern.size() - cutBytes);
    auto font = parseFont(test::assembleFont(tables));
    EXPECT_TRUE(font.has_value()) << font.error().text;
    return std::move(*font);
}

TEST(KerningTable, FindsEveryListedPairAndOnlyThose) {
    // Enough pairs that the search has to halve many times; values are distinct per pair.
    std::vector<test::KernPair> pairs;
    for (std::uint16_t left = 0; left < 30; ++left) {
        for (std::uint16_t right = 0; right < 30; right += 3) {
            // Left is the outer loop, so pairs come out ordered by left, then right, as a binary
            // search needs.
            pairs.push_back({static_cast<std::uint16_t>(left * 7), static_cast<std::uint16_t>(right * 11),
                             static_cast<std::int16_t>(left * 100 - right - 1500)});
        }
    }
    const Font font = fontWithKerning(pairs);
    for (const auto& p : pairs) {
        EXPECT_EQ(font.kerning(p.left, p.right), p.value) << p.left << "," << p.right;
    }
    EXPECT_EQ(font.kerning(7, 1), 0);
    EXPECT_EQ(font.kerning(11, 7), 0) << "pairs are ordered: (7, 11) is not (11, 7)";
    EXPECT_EQ(font.kerning(300, 0), 0);
    // Cut to 16 bits, 0x10000 would become 0 and find the listed pair (0, 0) with -1500.
    EXPECT_EQ(font.kerning(0x10000, 0), 0) << "an index past 16 bits names no pair";
}

TEST(KerningTable, PairsCutOffByTheEndOfTheTableAreNotListed) {
    // A pair takes 6 bytes: left, right and value. Cutting 4 leaves only the left glyph of the
    // third pair, so it has to be dropped whole while the two before it still count.
    const Font font = fontWithKerning({{1, 2, -30}, {1, 3, -40}, {2, 1, 25}}, 4);
    EXPECT_EQ(font.kerning(1, 2), -30);
    EXPECT_EQ(font.kerning(1, 3), -40);
    EXPECT_EQ(font.kerning(2, 1), 0);
}

TEST(KerningTable, NoKernTableMeansNoKerning) {
    const auto font = parseFont(test::buildFont(test::minimalFontRecipe()));
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->kerning(0, 1), 0);
    EXPECT_EQ(font->kerning(1, 1), 0);
}

}  // namespace
}  // namespace photocap::imaging
