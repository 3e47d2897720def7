// The seven caption texts, TrimString, and captions drawn with the real font.

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <memory>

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

std::optional<Font> realFont() {
    auto bytes = caption_test::realFontBytes();
    if (!bytes) return std::nullopt;
    auto font = parseFont(std::move(*bytes));
    EXPECT_TRUE(font.has_value()) << font.error().text;
    if (!font) return std::nullopt;
    return std::move(*font);
}

TEST(Captions, EmptyMakeAndModelDrawNothing) {
    PHOTOCAP_NEED_TEST_DATA(::photocap::testing::fontPath());
    auto font = realFont();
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
    auto font = realFont();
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

bool writePng(const Canvas& canvas, const std::string& path) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{canvas.width(), canvas.height(), 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    spng_set_ihdr(ctx.get(), &ihdr);
    if (spng_encode_image(ctx.get(), canvas.data(), canvas.sizeBytes(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        return false;
    }
    std::size_t size = 0;
    int error = 0;
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &error), std::free);
    if (!png) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.get(), 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// A picture to look at: the seven lines of a realistic photo over a gradient, written to the
// temporary folder. Every line must leave ink between its baseline and the line above.
TEST(Captions, CaptionedCanvasPicture) {
    PHOTOCAP_NEED_TEST_DATA(::photocap::testing::fontPath());
    auto font = realFont();
    ASSERT_TRUE(font);
    Canvas canvas = filledCanvas(1400, 800);
    for (std::uint32_t y = 0; y < canvas.height(); ++y) {
        for (std::uint32_t x = 0; x < canvas.width(); ++x) {
            std::uint8_t* p = canvas.row(y) + 4 * std::size_t{x};
            p[0] = static_cast<std::uint8_t>(x * 255 / canvas.width());
            p[1] = static_cast<std::uint8_t>(y * 255 / canvas.height());
            p[2] = 160;
            p[3] = 255;
        }
    }
    drawCaptions(canvas, *font, captionTexts({
        .focalLengthIn35mmFilm = "50",
        .fNumber = "\"28/10\"",
        .iso = "[100,100]",
        .make = "\"Canon\"",
        .model = "\"Canon EOS 5D Mark IV\"",
        .shootingTime = "2021-05-22 14:03:11.5 +0200 CEST",
        .fileName = "IMG_0001.JPG",
    }));
    for (std::uint32_t n = 0; n < 7; ++n) {
        const std::uint32_t baseline = canvas.height() - (32 + 102 * n);
        bool inked = false;
        for (std::uint32_t x = 32; x < 400 && !inked; ++x) {
            inked = caption_test::pixelAt(canvas, x, baseline - 20) == caption_test::Rgba{200, 100, 0, 255};
        }
        EXPECT_TRUE(inked) << "line " << n;
    }
    const std::string path = ::testing::TempDir() + "photocap_captions.png";
    ASSERT_TRUE(writePng(canvas, path)) << path;
    std::printf("captioned canvas written to %s\n", path.c_str());
}

}  // namespace
}  // namespace photocap::imaging

namespace photocap::imaging {
namespace {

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
    auto font = realFont();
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
