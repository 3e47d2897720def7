#include "imaging/caption/scaled_font.hpp"

#include <algorithm>
#include <cmath>

#include "imaging/caption/caption_compositing.hpp"
#include "imaging/caption/glyph_scaling.hpp"

namespace photocap::imaging {
namespace {

// floor(v / 64) and ceil(v / 64) for 26.6 values.
std::int64_t floorPixel(std::int64_t v) { return v >> 6; }
std::int64_t ceilPixel(std::int64_t v) { return (v + 63) >> 6; }

}  // namespace

std::int64_t ScaledFont::scaled(double fontUnits) const {
    const double value = scaleFontUnits(fontUnits, scale_, font_.unitsPerEm());
    // Past the limit the exact value no longer matters; clamping keeps the conversion defined.
    const double limit = 2.0 * static_cast<double>(maxGlyphCoordinate);
    return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

ScaledGlyph ScaledFont::scale(const GlyphOutline& outline) const {
    ScaledGlyph glyph;
    // Exact: |scale * advance / unitsPerEm| < 2^31 * 2^16.
    glyph.advance = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(
        scaleFontUnits(outline.advanceWidth, scale_, font_.unitsPerEm()))));
    if (outline.points.empty()) return glyph;

    // The point at originX sits on the pen; every coordinate is scaled on its own, then moved.
    const std::int64_t origin = scaled(outline.originX);
    std::int64_t xMin = INT64_MAX, yMin = INT64_MAX, xMax = INT64_MIN, yMax = INT64_MIN;
    glyph.outline.points.reserve(outline.points.size());
    for (const OutlinePoint& point : outline.points) {
        const std::int64_t x = scaled(point.x) - origin;
        const std::int64_t y = scaled(point.y);
        if (std::abs(x) > maxGlyphCoordinate || std::abs(y) > maxGlyphCoordinate) {
            glyph.outline = {};  // too large to draw
            return glyph;
        }
        glyph.outline.points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), point.onCurve});
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    glyph.outline.contourEnds = outline.contourEnds;
    glyph.xMin = static_cast<std::int32_t>(xMin);
    glyph.yMin = static_cast<std::int32_t>(yMin);
    glyph.xMax = static_cast<std::int32_t>(xMax);
    glyph.yMax = static_cast<std::int32_t>(yMax);
    return glyph;
}

const ScaledGlyph* ScaledFont::glyph(GlyphIndex index) {
    auto found = glyphs_.find(index);
    if (found == glyphs_.end()) {
        std::optional<ScaledGlyph> scaledGlyph;
        if (auto outline = font_.loadGlyph(index)) scaledGlyph = scale(*outline);
        found = glyphs_.emplace(index, std::move(scaledGlyph)).first;
    }
    return found->second ? &*found->second : nullptr;
}

std::int32_t ScaledFont::kerning(GlyphIndex left, GlyphIndex right) const {
    const std::int16_t value = font_.kerning(left, right);
    if (value == 0) return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(scaleFontUnits(value, scale_, font_.unitsPerEm())));
}

PixelRect ScaledFont::pixelBounds(const ScaledGlyph& glyph, std::int32_t subpixel) {
    // Rows count downward, so the top of the image is the top of the control box negated.
    return {floorPixel(std::int64_t{glyph.xMin} + subpixel), -ceilPixel(glyph.yMax),
            ceilPixel(std::int64_t{glyph.xMax} + subpixel), -floorPixel(glyph.yMin)};
}

void ScaledFont::draw(Canvas& canvas, GlyphIndex index, const ScaledGlyph& glyph, std::int32_t x, std::int32_t y) {
    if (glyph.outline.points.empty()) return;
    const std::int32_t subpixel = x & 63;
    const std::int64_t originX = x >> 6;
    const std::int64_t originY = y >> 6;

    // The canvas in the same terms as the glyph's pixels: relative to its pixel origin.
    const PixelRect bounds = pixelBounds(glyph, subpixel);
    const PixelRect canvasRect{-originX, -originY, std::int64_t{canvas.width()} - originX,
                               std::int64_t{canvas.height()} - originY};
    const PixelRect visible = bounds.intersect(canvasRect);
    if (visible.empty()) return;

    if (!bounds.inside(canvasRect)) {
        // Clipped images depend on where the glyph sits, so they are never cached.
        if (rasterizer_.render(glyph.outline, subpixel, visible, scratch_)) {
            compositeGlyph(canvas, scratch_, originX, originY);
        }
        return;
    }
    const auto key = std::make_pair(index, subpixel);
    auto cached = images_.find(key);
    if (cached == images_.end()) {
        GlyphImage image;
        if (!rasterizer_.render(glyph.outline, subpixel, bounds, image)) image.clear();
        cached = images_.emplace(key, std::move(image)).first;
    }
    compositeGlyph(canvas, cached->second, originX, originY);
}

}  // namespace photocap::imaging
