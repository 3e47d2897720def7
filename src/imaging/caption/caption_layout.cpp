/*
 * Turns a line number and its text into glyph positions, and those positions into the height the
 * line reaches. lineStart gives the pen for placeGlyphs, whose result goes either to the drawing
 * or to lineReach. Both baselineRise and the pen arithmetic run in unsigned numbers, so extreme
 * layouts wrap instead of overflowing.
 */
#include "imaging/caption/caption_layout.hpp"

#include <algorithm>

#include "utf8.hpp"

namespace photocap::imaging {
namespace {

// The pen works in signed 32-bit 26.6 numbers; values that do not fit wrap around rather than
// being undefined, and the sums wrap the same way.
std::int32_t wrap32(std::uint64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
std::int32_t add32(std::int32_t a, std::int32_t b) {
    return wrap32(std::uint64_t{static_cast<std::uint32_t>(a)} + static_cast<std::uint32_t>(b));
}

// Adding half a step and clearing the low bits rounds halves up, for negative positions too: 7
// gives 0, 8 gives 16 and -8 gives 0.
std::int32_t roundToQuarterPixel(std::int32_t x) { return add32(x, 8) & ~std::int32_t{15}; }
std::int32_t roundToWholePixel(std::int32_t y) { return add32(y, 32) & ~std::int32_t{63}; }

}  // namespace

std::uint64_t CaptionLayout::baselineRise(std::int64_t offset) const {
    return static_cast<std::uint64_t>(y) + static_cast<std::uint64_t>(offset) * static_cast<std::uint64_t>(lineHeight);
}

Pen lineStart(const CaptionLayout& layout, std::uint32_t canvasHeight, std::int64_t offset) {
    const std::uint64_t baseline = std::uint64_t{canvasHeight} - layout.baselineRise(offset);
    return {wrap32(static_cast<std::uint64_t>(layout.x) * 64), wrap32(baseline * 64)};
}

std::vector<PlacedGlyph> placeGlyphs(ScaledFont& font, const Font& ttffont, std::string_view label, Pen start) {
    std::vector<PlacedGlyph> placed;
    std::int32_t penX = start.x;
    const std::int32_t imageY = roundToWholePixel(start.y);
    for (std::size_t position = 0; position < label.size();) {
        // nextCodePoint moves position past the bytes it read; the loop has no other step, so it
        // must run before anything can skip the rest.
        const GlyphIndex index = ttffont.glyphIndex(nextCodePoint(label, position));
        if (!placed.empty()) penX = add32(penX, font.kerning(placed.back().index, index));
        const ScaledGlyph* glyph = font.glyph(index);
        if (glyph == nullptr) continue;
        placed.push_back({index, glyph, {roundToQuarterPixel(penX), imageY}});
        penX = add32(penX, glyph->advance);
    }
    return placed;
}

std::optional<std::int64_t> lineReach(const CaptionLayout& layout, std::int64_t offset,
                                      std::span<const PlacedGlyph> glyphs) {
    std::optional<std::int64_t> reach;
    const std::uint64_t rise = layout.baselineRise(offset);
    for (const PlacedGlyph& placed : glyphs) {
        if (placed.glyph->outline.points.empty()) continue;  // draws nothing
        // Rows of the image above the baseline, which sits on the image's pixel origin.
        const std::int64_t above = -ScaledFont::pixelBounds(*placed.glyph, placed.image.x & 63).top;
        const auto top = static_cast<std::int64_t>(rise + static_cast<std::uint64_t>(above));
        // Starting from INT64_MIN instead of 0 keeps a negative top, from a line wholly below the
        // edge, as it is.
        reach = std::max(reach.value_or(INT64_MIN), top);
    }
    return reach;
}

}  // namespace photocap::imaging
