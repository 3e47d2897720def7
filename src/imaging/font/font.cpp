/*
 * Checks a TrueType file's tables once, then answers glyph queries from the file's own bytes.
 * parseFont moves the bytes into a heap-allocated Tables, reads the directory, and fills in the
 * other fields table by table; the first failed check ends the parse with its error. The finished
 * Font takes over that block, so views into the bytes stay valid when the Font moves.
 */
#include "imaging/font/font.hpp"

#include <string>

#include "imaging/font/font_errors.hpp"
#include "imaging/font/kerning_table.hpp"
#include "imaging/font/table_directory.hpp"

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

struct Font::Tables {
    explicit Tables(std::vector<std::uint8_t> fileBytes) : bytes(std::move(fileBytes)) {}

    // The view is clipped to the file, so the length checks in parseFont measure bytes that are
    // really there.
    ByteView table(TableTag tag) const {
        const TableRange range = directory[tag];
        return ByteView(bytes).sub(range.offset, range.length);
    }
    // Built afresh on each call, and right only once parseFont has set longMetricCount.
    HorizontalMetricsTable metricsTable() const { return HorizontalMetricsTable(table(TableTag::hmtx), longMetricCount); }

    std::vector<std::uint8_t> bytes;
    TableDirectory directory;
    std::uint16_t unitsPerEm = 0;
    std::uint16_t glyphCount = 0;
    std::uint16_t longMetricCount = 0;
    bool longLocaOffsets = false;
    // Both keep views into bytes, which never moves: the tables live on the heap.
    CharacterMap characterMap;
    KerningTable kerning;
};

Font::Font(std::unique_ptr<Tables> tables) : tables_(std::move(tables)) {}
// Moving hands over the Tables pointer, so a moved-from Font may only be destroyed or assigned to.
// These members are defaulted here because the unique_ptr needs the complete Tables to delete it.
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

std::uint16_t Font::unitsPerEm() const { return tables_->unitsPerEm; }
std::uint16_t Font::glyphCount() const { return tables_->glyphCount; }
GlyphIndex Font::glyphIndex(char32_t codePoint) const { return tables_->characterMap.glyphIndex(codePoint); }
HorizontalMetrics Font::horizontalMetrics(GlyphIndex glyph) const { return tables_->metricsTable().metrics(glyph); }
std::int16_t Font::kerning(GlyphIndex left, GlyphIndex right) const { return tables_->kerning.kerning(left, right); }

std::optional<GlyphOutline> Font::loadGlyph(GlyphIndex glyph) const {
    const Tables& t = *tables_;
    const GlyphData data{t.table(TableTag::loca), t.table(TableTag::glyf), t.longLocaOffsets, t.glyphCount,
                         t.metricsTable()};
    return loadGlyphOutline(data, glyph);
}

Result<Font> parseFont(std::vector<std::uint8_t> ttfData) {
    auto tables = std::make_unique<Font::Tables>(std::move(ttfData));
    Font::Tables& font = *tables;
    auto directory = readTableDirectory(ByteView(font.bytes));
    if (!directory) return std::unexpected(directory.error());
    font.directory = *directory;

    const ByteView head = font.table(TableTag::head);
    if (head.size() != headLength) return fontFailure(FontError::badHeadLength, {std::to_string(head.size())});
    const std::int16_t locFormat = head.i16(indexToLocFormatOffset);
    // 0 means 16-bit loca entries holding half the byte offset, 1 means 32-bit entries holding the
    // offset itself.
    if (locFormat != 0 && locFormat != 1) return fontFailure(FontError::badIndexToLocFormat, {std::to_string(locFormat)});
    font.unitsPerEm = head.u16(unitsPerEmOffset);
    font.longLocaOffsets = locFormat == 1;

    const ByteView maxp = font.table(TableTag::maxp);
    if (maxp.size() != maxpLength) return fontFailure(FontError::badMaxpLength, {std::to_string(maxp.size())});
    font.glyphCount = maxp.u16(numGlyphsOffset);

    auto characterMap = CharacterMap::select(font.table(TableTag::cmap));
    if (!characterMap) return std::unexpected(characterMap.error());
    font.characterMap = *characterMap;

    auto kerning = KerningTable::read(font.table(TableTag::kern));
    if (!kerning) return std::unexpected(kerning.error());
    font.kerning = *kerning;

    const ByteView hhea = font.table(TableTag::hhea);
    if (hhea.size() != hheaLength) return fontFailure(FontError::badHheaLength, {std::to_string(hhea.size())});
    font.longMetricCount = hhea.u16(numberOfHMetricsOffset);

    // A long metric takes 4 bytes and each remaining glyph a 2-byte bearing: 3 long metrics and 10
    // glyphs need 12 + 14 = 26 bytes.
    const ByteView hmtx = font.table(TableTag::hmtx);
    // Signed: numberOfHMetrics may exceed the glyph count in a broken font.
    const std::int64_t expected = 4 * std::int64_t{font.longMetricCount} +
                                  2 * (std::int64_t{font.glyphCount} - font.longMetricCount);
    if (static_cast<std::int64_t>(hmtx.size()) != expected) {
        return fontFailure(FontError::badHmtxLength, {std::to_string(hmtx.size())});
    }
    // Only a fully checked Tables reaches a Font; every earlier return frees it together with the
    // bytes.
    return Font(std::move(tables));
}

}  // namespace photocap::imaging
