/*
 * Draws one line of text by turning the font size into a scale, placing all the glyphs with
 * placeGlyphs and only then compositing them one by one at those positions.
 */
#include "imaging/caption/add_label.hpp"

#include <optional>

#include "imaging/caption/glyph_rasterizer.hpp"
#include "imaging/caption/glyph_scaling.hpp"
#include "imaging/caption/scaled_font.hpp"

namespace photocap::imaging {

void addLabel(Canvas& img, const Font& ttffont, const CaptionLayout& layout, std::int64_t offset,
              std::string_view label) {
    if (img.width() == 0 || img.height() == 0 || label.empty() || ttffont.unitsPerEm() == 0) return;
    const std::optional<std::int32_t> scale = fontScale(layout.fontSize);
    if (!scale) return;
    auto rasterizer = GlyphRasterizer::create();
    if (!rasterizer) return;
    // The placed glyphs point into this object, so it must outlive the loop. It uses the
    // rasterizer by reference, which is why that is declared first.
    ScaledFont font(ttffont, *scale, *rasterizer);
    // Each glyph is composited on its own, in text order, so overlapping ink is composited twice.
    for (const PlacedGlyph& placed : placeGlyphs(font, ttffont, label, lineStart(layout, img.height(), offset))) {
        font.draw(img, placed.index, *placed.glyph, placed.image.x, placed.image.y);
    }
}

}  // namespace photocap::imaging
