#pragma once
// The font prepared for one size, made anew for every caption line: scaled outlines, advances and
// kerning in 26.6 fixed point, and the glyph images made from them. Its caches only save work:
// an image is cached by glyph and quarter-pixel offset, and only when no clipping shaped it, so a
// cached image has exactly the pixels a fresh one would have.

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "imaging/caption/coverage_span.hpp"
#include "imaging/caption/glyph_rasterizer.hpp"
#include "imaging/font/font.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

// A glyph point farther than this from the pen, in 26.6 (16384 pixels), makes the glyph too large
// to draw: it draws nothing but still advances. It keeps FreeType's spans (16-bit x) and its
// work bounded whatever the font and size.
inline constexpr std::int64_t maxGlyphCoordinate = std::int64_t{1} << 20;

struct ScaledGlyph {
    ScaledOutline outline;   // empty when there is nothing to draw
    std::int32_t advance = 0;
    // The control box of the outline in 26.6, left and bottom inclusive.
    std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

class ScaledFont {
public:
    ScaledFont(const Font& font, std::int32_t scale, GlyphRasterizer& rasterizer)
        : font_(font), scale_(scale), rasterizer_(rasterizer) {}

    // Nothing when the glyph's outline cannot be loaded.
    const ScaledGlyph* glyph(GlyphIndex index);

    // The kerning of the pair in 26.6, not rounded to whole pixels.
    std::int32_t kerning(GlyphIndex left, GlyphIndex right) const;

    // Draws the glyph with its image made for the pen position (x, y) in 26.6, which must already
    // be rounded to a quarter pixel horizontally and a whole pixel vertically.
    void draw(Canvas& canvas, GlyphIndex index, const ScaledGlyph& glyph, std::int32_t x, std::int32_t y);

    // The pixels the glyph's image can cover when made at `subpixel` (1/64 pixel, 0 to 63) right
    // of a whole pixel, relative to its pixel origin; for a glyph with an outline only.
    static PixelRect pixelBounds(const ScaledGlyph& glyph, std::int32_t subpixel);

private:
    std::int64_t scaled(double fontUnits) const;
    ScaledGlyph scale(const GlyphOutline& outline) const;

    const Font& font_;
    std::int32_t scale_;
    GlyphRasterizer& rasterizer_;
    // Node-based, so pointers to entries stay valid as the caches grow.
    std::unordered_map<GlyphIndex, std::optional<ScaledGlyph>> glyphs_;
    std::map<std::pair<GlyphIndex, std::int32_t>, GlyphImage> images_;
    GlyphImage scratch_;
};

}  // namespace photocap::imaging
