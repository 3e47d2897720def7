#pragma once
// Where caption text goes: the baseline of each line, the pen position of each glyph along it,
// and the band of rows above the bottom edge that a line's glyphs can touch. The drawing and
// captionReach both take their positions from here, so the rows the PNG encoder starts on before
// the captions are drawn are rows the drawing never touches.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/caption/scaled_font.hpp"
#include "imaging/font/font.hpp"

namespace photocap::imaging {

struct CaptionLayout {
    std::int64_t fontSize = 96;     // points at 72 dots per inch: pixels per em
    std::int64_t x = 32;            // where every line's pen starts, in pixels from the left edge
    std::int64_t y = 32;            // line 0's baseline, in pixels above the bottom edge
    std::int64_t lineHeight = 102;  // from one line's baseline to the next one's

    // How far line `offset`'s baseline lies above the bottom edge: y + offset * lineHeight rows,
    // modulo 2^64 (the pen wraps; see lineStart).
    std::uint64_t baselineRise(std::int64_t offset) const;
};

// The layout of every photo's seven lines.
inline constexpr CaptionLayout captionLayout{};

// A position in 26.6 fixed point (1/64 pixel): x to the right from the left edge, y downward from
// the top edge.
struct Pen {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Where line `offset` starts on a canvas `canvasHeight` rows high: x at layout.x, y on the baseline
// canvasHeight - baselineRise, each times 64 and wrapped to signed 32 bits. Below 2^25 rows the
// baseline never wraps, which is what makes a line's band the same on a canvas of any such height.
Pen lineStart(const CaptionLayout& layout, std::uint32_t canvasHeight, std::int64_t offset);

// A glyph a line draws, and the position its image is made for: the pen rounded to the nearest
// quarter pixel across and whole pixel down, halves up (the pen itself keeps its exact position).
struct PlacedGlyph {
    GlyphIndex index = 0;
    const ScaledGlyph* glyph = nullptr;  // owned by the ScaledFont the line was placed with
    Pen image;
};

// The glyphs `label` (UTF-8) draws with the pen starting at `start`, in text order. A byte that
// does not begin a valid sequence stands for U+FFFD. Each pair's kerning moves the pen before the
// glyph is looked at, so it stays applied when the glyph turns out to be unloadable; such a glyph
// is left out, does not advance the pen, and the next one is kerned against the last one placed.
std::vector<PlacedGlyph> placeGlyphs(ScaledFont& font, const Font& ttffont, std::string_view label, Pen start);

// How many rows up from the bottom edge line `offset`'s glyph images reach (0 or less when they
// all lie below it); nothing for glyphs that draw nothing. Drawn on any canvas under 2^25 rows,
// the line changes no row above that band.
std::optional<std::int64_t> lineReach(const CaptionLayout& layout, std::int64_t offset,
                                       std::span<const PlacedGlyph> glyphs);

}  // namespace photocap::imaging
