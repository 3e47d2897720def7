#pragma once
// The parsed TrueType font: loaded once, read-only afterwards. It owns the file's bytes; every
// table is a range of them, so a Font can be moved freely.

#include <cstdint>
#include <optional>
#include <vector>

#include "error.hpp"
#include "imaging/font/character_map.hpp"
#include "imaging/font/glyph_outline.hpp"
#include "imaging/font/horizontal_metrics.hpp"
#include "imaging/font/kerning_table.hpp"
#include "imaging/font/table_directory.hpp"

namespace photocap::imaging {

class Font {
public:
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    Font(Font&&) = default;
    Font& operator=(Font&&) = default;

    // May be 0 in a font that passes the checks; such a font cannot be scaled.
    std::uint16_t unitsPerEm() const { return unitsPerEm_; }
    std::uint16_t glyphCount() const { return glyphCount_; }

    GlyphIndex glyphIndex(char32_t codePoint) const { return characterMap_.glyphIndex(codePoint); }
    HorizontalMetrics horizontalMetrics(GlyphIndex glyph) const { return metricsTable().metrics(glyph); }
    std::int16_t kerning(GlyphIndex left, GlyphIndex right) const { return kerning_.kerning(left, right); }
    // Nothing when the glyph cannot be loaded (see glyph_outline.hpp for what that covers).
    std::optional<GlyphOutline> loadGlyph(GlyphIndex glyph) const;

private:
    friend Result<Font> parseFont(std::vector<std::uint8_t> ttfData);
    explicit Font(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    ByteView table(TableTag tag) const;
    HorizontalMetricsTable metricsTable() const;

    std::vector<std::uint8_t> bytes_;
    TableDirectory directory_;
    std::uint16_t unitsPerEm_ = 0;
    std::uint16_t glyphCount_ = 0;
    std::uint16_t longMetricCount_ = 0;
    bool longLocaOffsets_ = false;
    // Both keep views into bytes_: a vector's buffer stays put when the vector is moved.
    CharacterMap characterMap_;
    KerningTable kerning_;
};

// Parses a TrueType font, or the first font of a collection, from byte 0 of ttfData. Failures
// read "truetype: invalid TrueType format: ..." or "truetype: unsupported TrueType feature: ...".
Result<Font> parseFont(std::vector<std::uint8_t> ttfData);

}  // namespace photocap::imaging
