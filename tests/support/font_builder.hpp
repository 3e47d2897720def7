#pragma once
// Small TrueType fonts built in code: each test states the few glyphs, mappings and table fields
// that matter to it, and can edit any table byte before the font is put together.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace photocap::test {

using Bytes = std::vector<std::uint8_t>;

void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value);

struct FontPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    bool onCurve = true;
};
using Contour = std::vector<FontPoint>;

// An axis-aligned rectangle, clockwise (y up) as TrueType draws outer contours.
Contour rectangle(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top);
// The same rectangle counter-clockwise.
Contour reversed(Contour contour);

// Component flags a test may add.
inline constexpr std::uint16_t useMyMetricsFlag = 0x0200;
inline constexpr std::uint16_t scaledOffsetFlag = 0x0800;
inline constexpr std::uint16_t unscaledOffsetFlag = 0x1000;

struct Component {
    std::uint16_t glyph = 0;
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    // F2Dot14 values: none, {scale}, {xScale, yScale} or {a, b, c, d}.
    std::vector<std::int16_t> transform;
    std::uint16_t extraFlags = 0;
    bool matchPoints = false;  // the two arguments are point numbers instead of an offset
};

// glyf data of a simple glyph; the header's bounding box is that of the points. Points are
// written compactly (byte and repeated coordinates, repeat flags) where they can be.
Bytes simpleGlyph(const std::vector<Contour>& contours);
// glyf data of a compound glyph with the given header xMin.
Bytes compoundGlyph(const std::vector<Component>& components, std::int16_t xMin = 0);
// Only a header: numberOfContours and a bounding box.
Bytes glyphHeader(std::int16_t contourCount, std::int16_t xMin = 0);

struct TestGlyph {
    Bytes data;  // empty: a glyph without outline data
    std::uint16_t advance = 0;
    std::optional<std::int16_t> lsb;  // default: the header's xMin (0 without data)
};

struct KernPair {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    std::int16_t value = 0;
};

struct Format4Segment {
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    std::int16_t idDelta = 0;
    std::vector<std::uint16_t> glyphIds;  // empty: idRangeOffset 0, the glyph is code + idDelta
};

struct Format12Group {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t startGlyph = 0;
};

// A format 4 subtable; the closing 0xFFFF segment is added.
Bytes cmapFormat4Segments(const std::vector<Format4Segment>& segments);
// One segment per mapped code point, all through idDelta.
Bytes cmapFormat4(const std::vector<std::pair<char32_t, std::uint16_t>>& characters);
Bytes cmapFormat12(const std::vector<Format12Group>& groups);

struct EncodingRecord {
    std::uint16_t platform = 0;
    std::uint16_t encoding = 0;
    Bytes subtable;  // placed after the records; several records may share equal bytes
    std::optional<std::uint32_t> offset;  // overrides where the record points
};
Bytes cmapTable(const std::vector<EncodingRecord>& records);

Bytes kernTable(const std::vector<KernPair>& pairs);

struct FontRecipe {
    std::uint16_t unitsPerEm = 96;  // at 96 points one font unit is one pixel
    bool longLocaOffsets = true;
    std::vector<TestGlyph> glyphs;
    // Code point to glyph, written as a Windows Unicode (3, 1) format 4 subtable unless `cmap` is
    // given.
    std::vector<std::pair<char32_t, std::uint16_t>> characters;
    std::optional<Bytes> cmap;
    std::optional<std::uint16_t> numberOfHMetrics;  // default: one per glyph
    std::vector<KernPair> kerning;                   // empty: no kern table
};

struct Table {
    std::string tag;
    Bytes bytes;
};
using Tables = std::vector<Table>;

// head, maxp, cmap, hhea, hmtx, loca, glyf and, with pairs, kern.
Tables fontTables(const FontRecipe& recipe);
// The bytes of the first table with this tag; the test fails when there is none.
Bytes& tableBytes(Tables& tables, std::string_view tag);
void removeTable(Tables& tables, std::string_view tag);

// The offset table, the records in the order given (duplicates included) and the table data.
// Offsets are counted from the start of the file, whose first fontStart bytes are left to the
// caller (a collection header).
Bytes assembleFont(const Tables& tables, std::uint32_t fontStart = 0);
// A collection whose members all point at the one font that follows the header.
Bytes assembleCollection(const Tables& tables, std::uint32_t version = 0x00010000,
                         std::uint32_t fontCount = 1);

Bytes buildFont(const FontRecipe& recipe);

// Two glyphs at 96 units per em: 0, the missing-glyph box 6 x 12 with advance 8, and 1, a block
// 10 x 20 with advance 12 mapped from 'A'.
FontRecipe minimalFontRecipe();

// Where the table directory record of table `index` lies in a font assembled at fontStart.
constexpr std::size_t tableRecordOffset(std::size_t index, std::uint32_t fontStart = 0) {
    return fontStart + 12 + 16 * index;
}

}  // namespace photocap::test
