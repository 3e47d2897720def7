#pragma once
// The parsed TrueType font: loaded once, read-only afterwards. It owns the file's bytes; every
// table is a range of them, so a Font can be moved freely.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "error.hpp"
#include "imaging/font/character_map.hpp"
#include "imaging/font/glyph_outline.hpp"
#include "imaging/font/horizontal_metrics.hpp"

namespace photocap::imaging {

class Font {
public:
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    ~Font();

    // May be 0 in a font that passes the checks; such a font cannot be scaled.
    std::uint16_t unitsPerEm() const;
    std::uint16_t glyphCount() const;

    GlyphIndex glyphIndex(char32_t codePoint) const;
    HorizontalMetrics horizontalMetrics(GlyphIndex glyph) const;
    std::int16_t kerning(GlyphIndex left, GlyphIndex right) const;
    // Nothing when the glyph cannot be loaded (see glyph_outline.hpp for what that covers).
    std::optional<GlyphOutline> loadGlyph(GlyphIndex glyph) const;

private:
    // The file's bytes and the parser's views into them: the table directory, the character map,
    // the kerning pairs. Kept out of this header, as no user of a font needs them.
    struct Tables;
    friend Result<Font> parseFont(std::vector<std::uint8_t> ttfData);
    explicit Font(std::unique_ptr<Tables> tables);

    std::unique_ptr<Tables> tables_;
};

// Parses a TrueType font, or the first font of a collection, from byte 0 of ttfData. Failures
// read "truetype: invalid TrueType format: ..." or "truetype: unsupported TrueType feature: ...".
Result<Font> parseFont(std::vector<std::uint8_t> ttfData);

}  // namespace photocap::imaging
