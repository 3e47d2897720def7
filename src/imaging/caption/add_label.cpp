#include "imaging/caption/add_label.hpp"

#include <optional>

#include "imaging/caption/glyph_rasterizer.hpp"
#include "imaging/caption/glyph_scaling.hpp"
#include "imaging/caption/scaled_font.hpp"
#include "utf8.hpp"

namespace photocap::imaging {
namespace {

// The pen works in signed 32-bit 26.6 numbers; values that do not fit wrap around rather than
// being undefined, and the sums wrap the same way.
std::int32_t wrap32(std::uint64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
std::int32_t add32(std::int32_t a, std::int32_t b) {
    return wrap32(std::uint64_t{static_cast<std::uint32_t>(a)} + static_cast<std::uint32_t>(b));
}

// The glyph image is made for the pen rounded to the nearest quarter pixel horizontally and the
// nearest whole pixel vertically, halves up; the pen itself keeps its exact position.
std::int32_t roundToQuarterPixel(std::int32_t x) { return add32(x, 8) & ~std::int32_t{15}; }
std::int32_t roundToWholePixel(std::int32_t y) { return add32(y, 32) & ~std::int32_t{63}; }

}  // namespace

void addLabel(Canvas& img, const Font& ttffont, std::int64_t fontSize, std::int64_t x, std::int64_t y,
              std::int64_t offset, std::int64_t lineHeight, std::string_view label) {
    if (img.width() == 0 || img.height() == 0 || label.empty() || ttffont.unitsPerEm() == 0) return;
    const std::optional<std::int32_t> scale = fontScale(fontSize);
    if (!scale) return;
    auto rasterizer = GlyphRasterizer::create();
    if (!rasterizer) return;
    ScaledFont font(ttffont, *scale, *rasterizer);

    const std::uint64_t baseline = std::uint64_t{img.height()} -
                                   (static_cast<std::uint64_t>(y) +
                                    static_cast<std::uint64_t>(offset) * static_cast<std::uint64_t>(lineHeight));
    std::int32_t penX = wrap32(static_cast<std::uint64_t>(x) * 64);
    const std::int32_t penY = wrap32(baseline * 64);

    std::optional<GlyphIndex> previous;  // the glyph of the previous drawn code point
    for (std::size_t position = 0; position < label.size();) {
        const GlyphIndex index = ttffont.glyphIndex(nextCodePoint(label, position));
        // The pair's kerning moves the pen before the glyph is looked at, so it stays applied
        // even when the glyph then turns out to be unloadable.
        if (previous) penX = add32(penX, font.kerning(*previous, index));
        const ScaledGlyph* glyph = font.glyph(index);
        if (glyph == nullptr) continue;
        font.draw(img, index, *glyph, roundToQuarterPixel(penX), roundToWholePixel(penY));
        penX = add32(penX, glyph->advance);
        previous = index;
    }
}

}  // namespace photocap::imaging
