#pragma once
// Decoding a glyph's TrueType outline from loca and glyf, simple or compound, in font units. The
// outline is unhinted: instructions are skipped.
//
// What cannot be loaded (the caller skips the glyph): a glyph index at or beyond the glyph count,
// a loca entry that lies outside loca (a font without loca has none), a glyph whose data runs
// backwards or past the end of glyf (a font without glyf can only hold empty glyphs), data too
// short for the glyph header or cut off inside the outline, contour end points that do not
// increase, a negative contour count other than -1, a component placed by matching points,
// components nested 32 or more levels deep, and outlines past the resource limits below.
// A glyph with no data at all (two equal loca offsets) loads as an outline without points: it
// draws nothing and still advances.

#include <cstdint>
#include <optional>
#include <vector>

#include "byte_view.hpp"
#include "imaging/font/character_map.hpp"
#include "imaging/font/horizontal_metrics.hpp"

namespace photocap::imaging {

// Components nested this deep or deeper are refused: it bounds the recursion and breaks cycles.
inline constexpr unsigned maxComponentDepth = 32;
// The rasteriser's outline counts its points and contours in 16-bit signed numbers.
inline constexpr std::size_t maxOutlinePoints = 32767;
// Component references visited while loading one glyph; it bounds the work a compound glyph
// that uses the same components over and over can cause.
inline constexpr std::uint32_t maxGlyphComponents = 4096;

struct OutlinePoint {
    // In font units; compound transforms can make them fractional.
    double x = 0;
    double y = 0;
    bool onCurve = true;
};

struct GlyphOutline {
    std::vector<OutlinePoint> points;
    // The index of the last point of each contour.
    std::vector<std::uint32_t> contourEnds;
    // The x, in font units, of the point that sits on the pen: xMin - lsb (0 - lsb without data).
    double originX = 0;
    std::uint16_t advanceWidth = 0;
};

struct GlyphData {
    ByteView loca;
    ByteView glyf;
    bool longOffsets = false;
    std::uint32_t glyphCount = 0;
    HorizontalMetricsTable metrics;
};

std::optional<GlyphOutline> loadGlyphOutline(const GlyphData& data, GlyphIndex glyph);

}  // namespace photocap::imaging
