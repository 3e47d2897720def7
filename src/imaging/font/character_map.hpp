#pragma once
// The character-to-glyph mapping: choosing one cmap subtable at load time and looking code points
// up in it (formats 4 and 12).

#include <cstdint>

#include "error.hpp"
#include "byte_view.hpp"

namespace photocap::imaging {

// Glyph indexes are 32 bits wide because a format 12 group can name glyphs beyond 65535; such an
// index simply lies beyond the font's glyph count.
using GlyphIndex = std::uint32_t;

class CharacterMap {
public:
    CharacterMap() = default;

    // Picks the subtable and runs the cmap checks on it; `cmap` is the whole cmap table.
    static Result<CharacterMap> select(ByteView cmap);

    // The glyph of a code point; 0 (the missing-glyph shape) for one the subtable does not map.
    GlyphIndex glyphIndex(char32_t codePoint) const;

private:
    enum class Format { segmentToDelta, segmentedCoverage };

    GlyphIndex lookUpSegments(char32_t codePoint) const;
    GlyphIndex lookUpGroups(char32_t codePoint) const;

    ByteView cmap_;
    std::uint32_t subtable_ = 0;
    Format format_ = Format::segmentToDelta;
    // Entries that lie wholly inside cmap; a cut-off tail is treated as unmapped.
    std::uint32_t entryCount_ = 0;
    std::uint32_t segCountX2_ = 0;
};

}  // namespace photocap::imaging
