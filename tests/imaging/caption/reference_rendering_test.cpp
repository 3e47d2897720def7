// The caption glyphs of the real font against an independent rendering: FreeType's own TrueType
// loader, unhinted, at 96 points and 72 dpi, moved by the same quarter-pixel offset and
// rasterised with the same fill rule. Both must agree to within max |diff| <= 2 and a mean
// |diff| <= 0.1 over the pixels either one inks, at each of the four quarter-pixel offsets.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <set>

#include "imaging/caption/add_label.hpp"
#include "support/caption_fixtures.hpp"
#include "support/test_data.hpp"

namespace photocap::imaging {
namespace {

constexpr std::uint32_t canvasWidth = 520;
constexpr std::uint32_t canvasHeight = 300;
constexpr std::uint32_t bottomMargin = 100;
constexpr std::uint32_t baseline = canvasHeight - bottomMargin;

// Coverage by canvas pixel, row after row; ink that would fall off the canvas is counted apart.
struct Mask {
    std::vector<int> coverage = std::vector<int>(std::size_t{canvasWidth} * canvasHeight, 0);
    int offCanvas = 0;
};

struct Reference {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> bytes;

    ~Reference() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

void collect(int y, int count, const FT_Span* spans, void* user) {
    auto* spanRows = static_cast<std::vector<std::tuple<int, int, int, int>>*>(user);
    for (int i = 0; i < count; ++i) spanRows->emplace_back(y, spans[i].x, spans[i].len, spans[i].coverage);
}

// FreeType's rendering of the code point with the pen at (penX, baseline) in 26.6.
Mask referenceMask(Reference& ref, char32_t codePoint, std::int32_t penX) {
    EXPECT_EQ(FT_Load_Char(ref.face, codePoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    FT_Outline& outline = ref.face->glyph->outline;
    const std::int32_t rounded = (penX + 8) & ~15;
    FT_Outline_Translate(&outline, rounded & 63, 0);
    outline.flags |= FT_OUTLINE_EVEN_ODD_FILL;
    std::vector<std::tuple<int, int, int, int>> spans;
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = collect;
    params.user = &spans;
    EXPECT_EQ(FT_Outline_Render(ref.library, &outline, &params), 0);
    Mask mask;
    for (const auto& [y, x, length, coverage] : spans) {
        for (int i = 0; i < length; ++i) {
            const std::int64_t px = (rounded >> 6) + x + i;
            const std::int64_t py = std::int64_t{baseline} - 1 - y;
            if (px < 0 || py < 0 || px >= canvasWidth || py >= canvasHeight) {
                mask.offCanvas += coverage;
            } else {
                mask.coverage[static_cast<std::size_t>(py * canvasWidth + px)] = coverage;
            }
        }
    }
    return mask;
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

struct Difference {
    int largest = 0;
    long sum = 0;
    long inked = 0;
};

class ReferenceRendering : public ::testing::Test {
protected:
    void SetUp() override {
        PHOTOCAP_NEED_TEST_DATA(::photocap::testing::fontPath());
        auto bytes = caption_test::realFontBytes();
        ASSERT_TRUE(bytes);
        ref_.bytes = *bytes;
        ASSERT_EQ(FT_Init_FreeType(&ref_.library), 0);
        ASSERT_EQ(FT_New_Memory_Face(ref_.library, ref_.bytes.data(), static_cast<FT_Long>(ref_.bytes.size()), 0,
                                     &ref_.face), 0);
        ASSERT_EQ(FT_Set_Char_Size(ref_.face, 0, 96 * 64, 72, 72), 0);
        auto font = parseFont(std::move(*bytes));
        ASSERT_TRUE(font.has_value()) << font.error().text;
        font_.emplace(std::move(*font));
        const std::uint16_t advance = font_->horizontalMetrics(font_->glyphIndex(U' ')).advanceWidth;
        spaceStep_ = static_cast<std::int32_t>(std::lround(6144.0 * advance / font_->unitsPerEm()));
    }

    // The pen before the glyph: 32 pixels plus `spaces` space advances (3760/64 pixels each in
    // this font), which passes through all four quarter-pixel offsets for 0 to 3 spaces.
    std::int32_t penBefore(int spaces) const { return 32 * 64 + spaces * spaceStep_; }

    Difference compare(char32_t c, int spaces) {
        Canvas canvas = caption_test::filledCanvas(canvasWidth, canvasHeight);
        addLabel(canvas, *font_, {.y = bottomMargin}, 0, std::string(static_cast<std::size_t>(spaces), ' ') + utf8(c));
        const Mask expected = referenceMask(ref_, c, penBefore(spaces));
        EXPECT_EQ(expected.offCanvas, 0) << "U+" << std::hex << std::uint32_t(c);
        Difference d;
        for (std::uint32_t y = 0; y < canvasHeight; ++y) {
            for (std::uint32_t x = 0; x < canvasWidth; ++x) {
                const int mine = caption_test::maskAt(canvas, x, y);
                const int theirs = expected.coverage[std::size_t{y} * canvasWidth + x];
                if (mine == 0 && theirs == 0) continue;
                ++d.inked;
                d.largest = std::max(d.largest, std::abs(mine - theirs));
                d.sum += std::abs(mine - theirs);
            }
        }
        return d;
    }

    bool isCompound(char32_t c) {
        EXPECT_EQ(FT_Load_Char(ref_.face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_RECURSE), 0);
        return ref_.face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
    }

    void expectClose(const Difference& d, char32_t c, int spaces, int largest, double mean) {
        const std::string what = "U+" + std::to_string(c) + " after " + std::to_string(spaces) + " spaces";
        EXPECT_LE(d.largest, largest) << what;
        if (d.inked > 0) {
            EXPECT_LE(static_cast<double>(d.sum) / d.inked, mean) << what;
        }
        total_.largest = std::max(total_.largest, d.largest);
        total_.sum += d.sum;
        total_.inked += d.inked;
    }

    void TearDown() override {
        if (total_.inked > 0) {
            std::printf("largest |diff| %d, mean |diff| %.4f over %ld inked pixels\n", total_.largest,
                        static_cast<double>(total_.sum) / static_cast<double>(total_.inked), total_.inked);
        }
    }

    Reference ref_;
    std::optional<Font> font_;
    std::int32_t spaceStep_ = 0;
    Difference total_;
};

TEST_F(ReferenceRendering, CaptionGlyphsAtAllFourQuarterPixelOffsets) {
    std::u32string glyphs = U"0123456789\u0192'/:.-+_[],";
    for (char32_t c = U'A'; c <= U'Z'; ++c) glyphs.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) glyphs.push_back(c);
    std::set<std::int32_t> offsets;
    for (char32_t c : glyphs) {
        for (int spaces = 0; spaces < 4; ++spaces) {
            offsets.insert(((penBefore(spaces) + 8) & ~15) & 63);
            const Difference d = compare(c, spaces);
            EXPECT_GT(d.inked, 10);
            expectClose(d, c, spaces, 2, 0.1);
        }
    }
    EXPECT_EQ(offsets, (std::set<std::int32_t>{0, 16, 32, 48}));
}

// Every glyph the font maps, each at one of the four offsets. Most are compound (accented letters
// built from a base and a mark, some taking their metrics from a component). Their points may
// differ by 1/64 pixel: we scale each composed coordinate in font units as a whole, FreeType
// scales a component's points and its offset apart and adds the rounded values. One such step
// moves an edge pixel's coverage by at most 4 per edge crossing it, so compound glyphs get
// max |diff| <= 12 and a mean <= 0.5 each; simple glyphs keep the strict bound.
TEST_F(ReferenceRendering, EveryMappedGlyph) {
    int simple = 0, compound = 0;
    for (char32_t c = 0x21; c < 0xFFFF; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        if (font_->glyphIndex(c) == 0 || FT_Get_Char_Index(ref_.face, c) == 0) continue;
        const int spaces = static_cast<int>(c % 4);
        const Difference d = compare(c, spaces);
        if (isCompound(c)) {
            expectClose(d, c, spaces, 12, 0.5);
            ++compound;
        } else {
            expectClose(d, c, spaces, 2, 0.1);
            ++simple;
        }
    }
    EXPECT_GT(simple, 100);
    EXPECT_GT(compound, 300);
    std::printf("%d simple and %d compound glyphs compared\n", simple, compound);
}

}  // namespace
}  // namespace photocap::imaging
