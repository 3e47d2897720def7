#include "imaging/font/font.hpp"

#include <string>

#include "imaging/font/font_errors.hpp"

namespace photocap::imaging {
namespace {

constexpr std::size_t headLength = 54;
constexpr std::size_t maxpLength = 32;
constexpr std::size_t hheaLength = 36;
constexpr std::uint64_t unitsPerEmOffset = 18;
constexpr std::uint64_t indexToLocFormatOffset = 50;
constexpr std::uint64_t numGlyphsOffset = 4;
constexpr std::uint64_t numberOfHMetricsOffset = 34;

}  // namespace

ByteView Font::table(TableTag tag) const {
    const TableRange range = directory_[tag];
    return ByteView(bytes_).sub(range.offset, range.length);
}

HorizontalMetricsTable Font::metricsTable() const {
    return HorizontalMetricsTable(table(TableTag::hmtx), longMetricCount_);
}

std::optional<GlyphOutline> Font::loadGlyph(GlyphIndex glyph) const {
    const GlyphData data{table(TableTag::loca), table(TableTag::glyf), longLocaOffsets_, glyphCount_,
                         metricsTable()};
    return loadGlyphOutline(data, glyph);
}

Result<Font> parseFont(std::vector<std::uint8_t> ttfData) {
    Font font(std::move(ttfData));
    auto directory = readTableDirectory(ByteView(font.bytes_));
    if (!directory) return std::unexpected(directory.error());
    font.directory_ = *directory;

    const ByteView head = font.table(TableTag::head);
    if (head.size() != headLength) return fontFailure(FontError::badHeadLength, std::to_string(head.size()));
    const std::int16_t locFormat = head.i16(indexToLocFormatOffset);
    if (locFormat != 0 && locFormat != 1) return fontFailure(FontError::badIndexToLocFormat, std::to_string(locFormat));
    font.unitsPerEm_ = head.u16(unitsPerEmOffset);
    font.longLocaOffsets_ = locFormat == 1;

    const ByteView maxp = font.table(TableTag::maxp);
    if (maxp.size() != maxpLength) return fontFailure(FontError::badMaxpLength, std::to_string(maxp.size()));
    font.glyphCount_ = maxp.u16(numGlyphsOffset);

    auto characterMap = CharacterMap::select(font.table(TableTag::cmap));
    if (!characterMap) return std::unexpected(characterMap.error());
    font.characterMap_ = *characterMap;

    auto kerning = KerningTable::read(font.table(TableTag::kern));
    if (!kerning) return std::unexpected(kerning.error());
    font.kerning_ = *kerning;

    const ByteView hhea = font.table(TableTag::hhea);
    if (hhea.size() != hheaLength) return fontFailure(FontError::badHheaLength, std::to_string(hhea.size()));
    font.longMetricCount_ = hhea.u16(numberOfHMetricsOffset);

    const ByteView hmtx = font.table(TableTag::hmtx);
    // Signed: numberOfHMetrics may exceed the glyph count in a broken font.
    const std::int64_t expected = 4 * std::int64_t{font.longMetricCount_} +
                                  2 * (std::int64_t{font.glyphCount_} - font.longMetricCount_);
    if (static_cast<std::int64_t>(hmtx.size()) != expected) {
        return fontFailure(FontError::badHmtxLength, std::to_string(hmtx.size()));
    }
    return font;
}

}  // namespace photocap::imaging
