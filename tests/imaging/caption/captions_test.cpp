// The seven caption texts, TrimString, and captions drawn with the real font.

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/caption/add_label.hpp"
#include "imaging/caption/captions.hpp"
#include "support/caption_fixtures.hpp"
#include "support/test_data.hpp"

namespace photocap::imaging {
namespace {

using caption_test::filledCanvas;

TEST(TrimString, DropsTheFirstAndLastByte) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"ACME\"", "ACME"}, {"\"\"", ""}, {"\"28/10\"", "28/10"}, {"ab", ""}, {"abc", "b"},
        {"\"Caf\xC3\xA9\"", "Caf\xC3\xA9"},
        {"\"\xC3\xA9", "\xC3"},  // bytes, not characters
        {"\"a\"b\"", "a\"b"},
        {"7", ""}, {"\"", ""}, {"", ""},  // too short to hold two quotes
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimString(in), out) << in;
}

TEST(CaptionTexts, RealisticPhoto) {
    const CaptionTexts texts = captionTexts({
        .focalLengthIn35mmFilm = "50",
        .fNumber = "\"28/10\"",
        .iso = "200",
        .make = "\"Canon\"",
        .model = "\"Canon EOS 5D Mark IV\"",
        .shootingTime = "2021-05-22 14:03:11 +0200 CEST",
        .fileName = "IMG_0001.JPG",
    });
    const CaptionTexts expected = {
        "\xC6\x92'   50mm",
        "\xC6\x92    28/10",
        "ISO  200",
        "Canon Canon EOS 5D Mark IV",
        "2021-05-22 14:03:11 +0200 CEST",
        "IMG_0001.JPG",
        "RoVera  Brisol",
    };
    EXPECT_EQ(texts, expected);
}

TEST(CaptionTexts, UnusualTagTexts) {
    const CaptionTexts texts = captionTexts({
        .focalLengthIn35mmFilm = "[24,70]",
        .fNumber = "7",  // a one-digit integer value: nothing left after trimming
        .iso = "[100,100]",
        .make = "\"\"",
        .model = "\"\"",
        .shootingTime = "",
        .fileName = "caf\xC3\xA9.png",
    });
    EXPECT_EQ(texts[0], "\xC6\x92'   [24,70]mm");
    EXPECT_EQ(texts[1], "\xC6\x92    ");
    EXPECT_EQ(texts[2], "ISO  [100,100]");
    EXPECT_EQ(texts[3], " ");
    EXPECT_EQ(texts[5], "caf\xC3\xA9.png");
}

TEST(Captions, EmptyMakeAndModelDrawNothing) {
    PHOTOCAP_NEED_TEST_DATA(::photocap::testing::fontPath());
    auto font = caption_test::realFont();
    ASSERT_TRUE(font);
    CaptionTexts texts;
    CaptionFields fields;
    fields.make = fields.model = "\"\"";
    texts[3] = captionTexts(fields)[3];
    ASSERT_EQ(texts[3], " ");
    Canvas canvas = filledCanvas(400, 400, {10, 20, 30, 255});
    drawCaptions(canvas, *font, texts);
    const Canvas untouched = filledCanvas(400, 400, {10, 20, 30, 255});
    EXPECT_TRUE(std::equal(canvas.bytes().begin(), canvas.bytes().end(), untouched.bytes().begin()));
}

// Each glyph of a line composited on its own, in order: drawing the line at once (where the glyph
// cache serves the repeated quarter-pixel offsets) and drawing every glyph through its own call,
// pushed to the same pen by spaces of the same advance, must give identical bytes.
TEST(Captions, GlyphCacheChangesNoPixel) {
    PHOTOCAP_NEED_TEST_DATA(::photocap::testing::fontPath());
    auto font = caption_test::realFont();
    ASSERT_TRUE(font);
    const std::string digits = "0\xC6\x92" "80\xC6\x92" "80\xC6\x92" "80";  // 0 ƒ 8 repeated, 12 glyphs
    ASSERT_EQ(font->horizontalMetrics(font->glyphIndex(U' ')).advanceWidth,
              font->horizontalMetrics(font->glyphIndex(U'0')).advanceWidth) << "the font is monospaced";
    Canvas line = filledCanvas(900, 200, {40, 40, 40, 255});
    addLabel(line, *font, captionLayout, 0, digits);

    Canvas oneByOne = filledCanvas(900, 200, {40, 40, 40, 255});
    std::size_t glyphNumber = 0;
    for (std::size_t i = 0; i < digits.size(); ++glyphNumber) {
        const std::size_t length = static_cast<unsigned char>(digits[i]) < 0x80 ? 1 : 2;
        addLabel(oneByOne, *font, captionLayout, 0, std::string(glyphNumber, ' ') + digits.substr(i, length));
        i += length;
    }
    EXPECT_TRUE(std::equal(line.bytes().begin(), line.bytes().end(), oneByOne.bytes().begin()));
}

// The first row with any ink, or the height when there is none.
std::uint32_t topInkRow(const Canvas& canvas) {
    for (std::uint32_t y = 0; y < canvas.height(); ++y) {
        if (!caption_test::inkRuns(canvas, y).empty()) return y;
    }
    return canvas.height();
}

// captionReach is what lets the encoder start on the rows above the captions before they are
// drawn: no ink may ever land above it, and it should not waste rows either.
TEST(Captions, ReachBoundsTheInkFromAbove) {
    PHOTOCAP_NEED_TEST_DATA(::photocap::testing::fontPath());
    auto font = caption_test::realFont();
    ASSERT_TRUE(font);
    const CaptionTexts realistic = captionTexts({.focalLengthIn35mmFilm = "50", .fNumber = "\"28/10\"", .iso = "200",
                                                 .make = "\"Canon\"", .model = "\"EOS\"",
                                                 .shootingTime = "2021-05-22 14:03:11 +0200 CEST",
                                                 .fileName = "IMG_0001.JPG"});
    struct Case {
        const char* name;
        CaptionTexts texts;
    };
    const Case cases[] = {
        {"a realistic photo", realistic},
        {"only the lowest line", {"ISO  200", "", "", "", "", "", ""}},
        {"accents above capitals, lower down", {"", "", "\xC3\x89\xC3\x85", "", "", "", ""}},
        {"a top line of low letters", {"x", "", "", "", "", "", "acemnorsuvwxz"}},
        {"spaces only", {" ", "", "", "", "", "", "   "}},
        {"nothing", {}},
    };
    const std::uint32_t height = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = filledCanvas(1600, height);
        drawCaptions(canvas, *font, c.texts);
        const std::uint64_t reach = captionReach(*font, c.texts);
        ASSERT_LE(reach, height);
        const std::uint32_t top = topInkRow(canvas);
        EXPECT_GE(top, height - reach);      // nothing drawn above
        EXPECT_LE(top, height - reach + 1);  // and no more than a row of coverage too faint to show
    }
}

// Every row of a block glyph's image is inked, so the reach must be exactly where the ink begins,
// on a canvas of any height; glyphs that cannot be loaded or have no outline add nothing.
TEST(Captions, ReachIsWhereBlockGlyphsBeginWhateverTheHeight) {
    const Font font = caption_test::parsedFont(caption_test::blockFontRecipe());
    struct Case {
        const char* name;
        CaptionTexts texts;
        std::uint64_t reach;
    };
    const Case cases[] = {
        {"'A' on line 0, 20 rows high", {"A", "", "", "", "", "", ""}, 32 + 20},
        {"the taller 'B' on line 1", {"A", "B", "", "", "", "", ""}, 134 + 30},
        {"a higher line, not a taller glyph", {"B", "", "A", "", "", "", ""}, 236 + 20},
        {"an unloadable glyph higher up", {"A", "", "", "X", "", "", ""}, 32 + 20},
        {"a glyph without outline higher up", {"A", "", "", "", "", "", " "}, 32 + 20},
        {"a glyph after an unloadable one", {"", "", "XB", "", "", "", ""}, 236 + 30},
        {"an invalid byte on line 6: the 3-row U+FFFD", {"", "", "", "", "", "", "\xFF"}, 644 + 3},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captionReach(font, c.texts), c.reach);
        for (std::uint32_t height : {700u, 1000u, 4321u}) {
            Canvas canvas = filledCanvas(100, height);
            drawCaptions(canvas, font, c.texts);
            EXPECT_EQ(topInkRow(canvas), height - c.reach) << height;
        }
    }
    auto zeroEm = caption_test::blockFontRecipe();
    zeroEm.unitsPerEm = 0;
    EXPECT_EQ(captionReach(caption_test::parsedFont(zeroEm), cases[0].texts), 0u) << "a font that draws nothing";
}

}  // namespace
}  // namespace photocap::imaging
