/*
 * Small TrueType fonts are assembled from a recipe of glyphs, characters and kerning pairs. The
 * recipe becomes a list of separate tables, which a test may alter or remove before they are
 * joined behind a table directory, or behind a collection header that precedes it. Glyph data is
 * encoded first, because the location and metrics tables are derived from its size and its header.
 * Numbers are written big-endian, and values are stored largely as given, so inconsistent fonts
 * can be built as well.
 */
#include "support/font_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace photocap::test {
namespace {

void appendU8(Bytes& b, std::uint8_t v) { b.push_back(v); }
void appendU16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void appendI16(Bytes& b, std::int16_t v) { appendU16(b, static_cast<std::uint16_t>(v)); }
void appendU32(Bytes& b, std::uint32_t v) {
    appendU16(b, static_cast<std::uint16_t>(v >> 16));
    appendU16(b, static_cast<std::uint16_t>(v));
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void padTo4(Bytes& b) {
    while (b.size() % 4 != 0) b.push_back(0);
}

struct Box {
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Starting from the extreme values lets the first point set all four sides. Without points these
// would remain as an inverted box, so a zero box is returned instead. Off-curve points count too.
Box boundingBox(const std::vector<Contour>& contours) {
    Box box{std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::int16_t>::max(),
            std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::min()};
    bool any = false;
    for (const auto& contour : contours) {
        for (const auto& p : contour) {
            any = true;
            box.xMin = std::min(box.xMin, p.x);
            box.yMin = std::min(box.yMin, p.y);
            box.xMax = std::max(box.xMax, p.x);
            box.yMax = std::max(box.yMax, p.y);
        }
    }
    return any ? box : Box{};
}

void appendHeader(Bytes& b, std::int16_t contours, const Box& box) {
    appendI16(b, contours);
    appendI16(b, box.xMin);
    appendI16(b, box.yMin);
    appendI16(b, box.xMax);
    appendI16(b, box.yMax);
}

// The flag bits and bytes of one coordinate step.
struct Step {
    std::uint8_t flagBits = 0;
    Bytes bytes;
};

// The second bit has two meanings: "unchanged" without the short bit, and "positive" with it. For
// x, a step of 10 gives flags 0x12 and byte 0A, -10 gives 0x02 and 0A, 0 gives 0x10 and no byte,
// and 300 gives no flags and 01 2C.
Step encodeStep(int delta, std::uint8_t shortBit, std::uint8_t sameOrPositiveBit) {
    Step step;
    if (delta == 0) {
        step.flagBits = sameOrPositiveBit;
    } else if (std::abs(delta) <= 255) {
        step.flagBits = static_cast<std::uint8_t>(shortBit | (delta > 0 ? sameOrPositiveBit : 0));
        step.bytes.push_back(static_cast<std::uint8_t>(std::abs(delta)));
    } else {
        appendI16(step.bytes, static_cast<std::int16_t>(delta));
    }
    return step;
}

// Reads the second field of the glyph header, behind the contour count. A glyph without data, such
// as a space, gets 0.
std::int16_t glyphXMin(const Bytes& data) {
    if (data.size() < 4) return 0;
    return static_cast<std::int16_t>(data[2] << 8 | data[3]);
}

Bytes headTable(const FontRecipe& recipe) {
    Bytes b(54, 0);
    putU32(b, 0, 0x00010000);
    putU32(b, 12, 0x5F0F3CF5);
    putU16(b, 18, recipe.unitsPerEm);
    // Must agree with the width of the offsets that fontTables() writes into the loca table.
    putU16(b, 50, recipe.longLocaOffsets ? 1 : 0);
    return b;
}

Bytes maxpTable(std::uint16_t glyphCount) {
    Bytes b(32, 0);
    putU32(b, 0, 0x00010000);
    putU16(b, 4, glyphCount);
    return b;
}

Bytes hheaTable(std::uint16_t longMetrics) {
    Bytes b(36, 0);
    putU32(b, 0, 0x00010000);
    // Tells a reader where the hmtx table stops storing advances, so both tables have to be given
    // the same number.
    putU16(b, 34, longMetrics);
    return b;
}

// Glyphs from `longMetrics` on store only a side bearing and share the last stored advance. Three
// glyphs with one long metric take 4 + 2 + 2 = 8 bytes. The bearing defaults to the outline's left
// edge.
Bytes hmtxTable(const FontRecipe& recipe, std::uint16_t longMetrics) {
    Bytes b;
    for (std::size_t i = 0; i < recipe.glyphs.size(); ++i) {
        const TestGlyph& g = recipe.glyphs[i];
        const std::int16_t lsb = g.lsb.value_or(glyphXMin(g.data));
        if (i < longMetrics) appendU16(b, g.advance);
        appendI16(b, lsb);
    }
    return b;
}

}  // namespace

// Overwrites in place, or grows the data with zeros when the offset lies past its end, so it
// serves both for filling in tables and for corrupting them.
void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    if (bytes.size() < offset + 2) bytes.resize(offset + 2, 0);
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    putU16(bytes, offset, static_cast<std::uint16_t>(value >> 16));
    putU16(bytes, offset + 2, static_cast<std::uint16_t>(value));
}

// The corners run clockwise with y pointing up, the usual direction of a filled TrueType contour;
// reversed() turns one into a hole.
Contour rectangle(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top) {
    return {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
}

Contour reversed(Contour contour) {
    std::reverse(contour.begin(), contour.end());
    return contour;
}

Bytes simpleGlyph(const std::vector<Contour>& contours) {
    Bytes b;
    appendHeader(b, static_cast<std::int16_t>(contours.size()), boundingBox(contours));
    std::vector<FontPoint> points;
    for (const auto& contour : contours) {
        points.insert(points.end(), contour.begin(), contour.end());
        // Stores the index of the contour's last point, counted over the whole glyph: two
        // rectangles give 3 and 7.
        appendU16(b, static_cast<std::uint16_t>(points.size() - 1));
    }
    appendU16(b, 0);  // no instructions

    std::vector<std::uint8_t> flags;
    Bytes xs, ys;
    // Coordinates are stored as steps from the previous point, the first from (0, 0), and the
    // steps run on across contours. With on-curve corners, a 10 x 20 rectangle at the origin gets
    // flags 31 35 33 15, x bytes 0A and y bytes 14 14.
    int x = 0, y = 0;
    for (const auto& p : points) {
        const Step sx = encodeStep(p.x - x, 0x02, 0x10);
        const Step sy = encodeStep(p.y - y, 0x04, 0x20);
        flags.push_back(static_cast<std::uint8_t>((p.onCurve ? 0x01 : 0) | sx.flagBits | sy.flagBits));
        append(xs, sx.bytes);
        append(ys, sy.bytes);
        x = p.x;
        y = p.y;
    }
    // Equal flags are folded into one flag with the repeat bit and a count of further copies:
    // three times 0x31 becomes 39 02. The count is a single byte, which limits a run to 256.
    for (std::size_t i = 0; i < flags.size();) {
        std::size_t run = 1;
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
        if (run > 1) {
            appendU8(b, flags[i] | 0x08);
            appendU8(b, static_cast<std::uint8_t>(run - 1));
        } else {
            appendU8(b, flags[i]);
        }
        i += run;
    }
    // All x steps precede all y steps, so a reader needs the flags to find where the y steps
    // begin.
    append(b, xs);
    append(b, ys);
    return b;
}

// The negative contour count marks the glyph as compound. `xMin` matters because hmtxTable() takes
// the default side bearing from it.
Bytes compoundGlyph(const std::vector<Component>& components, std::int16_t xMin) {
    Bytes b;
    appendHeader(b, -1, Box{xMin, 0, 0, 0});
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Component& c = components[i];
        // Both arguments share one width, so a single value outside -128..127 turns both into
        // words. Point numbers from 128 up are therefore also written as words.
        const bool words = c.dx < -128 || c.dx > 127 || c.dy < -128 || c.dy > 127;
        // Extra flags are only added to; they cannot clear a bit that is derived below.
        std::uint16_t flags = c.extraFlags;
        if (words) flags |= 0x0001;
        if (!c.matchPoints) flags |= 0x0002;
        // One value is a common scale, two are separate x and y scales, four a full matrix. Other
        // lengths set no flag here, so a reader would not expect the values written behind the
        // arguments.
        if (c.transform.size() == 1) flags |= 0x0008;
        if (c.transform.size() == 2) flags |= 0x0040;
        if (c.transform.size() == 4) flags |= 0x0080;
        // The last component lacks this bit, which is how a reader knows the list has ended.
        if (i + 1 < components.size()) flags |= 0x0020;
        appendU16(b, flags);
        appendU16(b, c.glyph);
        if (words) {
            appendI16(b, c.dx);
            appendI16(b, c.dy);
        } else {
            appendU8(b, static_cast<std::uint8_t>(c.dx));
            appendU8(b, static_cast<std::uint8_t>(c.dy));
        }
        for (std::int16_t v : c.transform) appendI16(b, v);
    }
    return b;
}

// Yields just the ten header bytes, for glyphs whose outline is meant to fail or that need only a
// contour count.
Bytes glyphHeader(std::int16_t contourCount, std::int16_t xMin) {
    Bytes b;
    appendHeader(b, contourCount, Box{xMin, 0, 0, 0});
    return b;
}

Bytes cmapFormat4Segments(const std::vector<Format4Segment>& segments) {
    std::vector<Format4Segment> all = segments;
    // The format ends with a segment for 0xFFFF. Its delta of 1 maps that code to glyph 0, since
    // 65535 + 1 wraps to 0. The other segments keep the caller's order.
    all.push_back({0xFFFF, 0xFFFF, 1, {}});
    const auto segCount = static_cast<std::uint16_t>(all.size());
    Bytes endCodes, startCodes, deltas, rangeOffsets, glyphIds;
    for (std::size_t i = 0; i < all.size(); ++i) {
        appendU16(endCodes, all[i].end);
        appendU16(startCodes, all[i].start);
        appendI16(deltas, all[i].idDelta);
        if (all[i].glyphIds.empty()) {
            // Zero means that the glyph comes from the code plus the delta alone, without a list
            // of ids.
            appendU16(rangeOffsets, 0);
        } else {
            // From this idRangeOffset entry to the segment's first glyph id.
            const std::size_t fromEntry = 2 * (segCount - i) + glyphIds.size();
            // The distance covers the remaining range offsets and the ids already stored. For the
            // second of three segments with 4 bytes of ids before it, that is 2 * 2 + 4 = 8.
            appendU16(rangeOffsets, static_cast<std::uint16_t>(fromEntry));
            for (std::uint16_t id : all[i].glyphIds) appendU16(glyphIds, id);
        }
    }
    Bytes b;
    appendU16(b, 4);
    appendU16(b, 0);  // length, set below
    appendU16(b, 0);  // language
    appendU16(b, static_cast<std::uint16_t>(2 * segCount));
    appendU16(b, 0);
    appendU16(b, 0);
    appendU16(b, 0);
    append(b, endCodes);
    appendU16(b, 0);  // reservedPad
    append(b, startCodes);
    append(b, deltas);
    append(b, rangeOffsets);
    append(b, glyphIds);
    // The length is known only now. It has 16 bits, so the subtable must stay below 65536 bytes.
    putU16(b, 2, static_cast<std::uint16_t>(b.size()));
    return b;
}

Bytes cmapFormat4(const std::vector<std::pair<char32_t, std::uint16_t>>& characters) {
    auto sorted = characters;
    // Readers search the segments by ascending code, so the characters are sorted first.
    std::sort(sorted.begin(), sorted.end());
    std::vector<Format4Segment> segments;
    for (const auto& [code, glyph] : sorted) {
        const auto c = static_cast<std::uint16_t>(code);
        // Each character gets a segment of its own. For 'A' (65) and glyph 1 the delta is -64, and
        // 65 - 64 gives 1 again; larger differences work modulo 65536. Codes above 0xFFFF do not
        // fit and need format 12.
        segments.push_back({c, c, static_cast<std::int16_t>(static_cast<std::uint16_t>(glyph - c)), {}});
    }
    return cmapFormat4Segments(segments);
}

Bytes cmapFormat12(const std::vector<Format12Group>& groups) {
    Bytes b;
    appendU16(b, 12);
    appendU16(b, 0);
    // The length covers the 16-byte header and 12 bytes per group, so two groups give 40.
    appendU32(b, static_cast<std::uint32_t>(16 + 12 * groups.size()));
    appendU32(b, 0);
    appendU32(b, static_cast<std::uint32_t>(groups.size()));
    for (const auto& g : groups) {
        appendU32(b, g.start);
        appendU32(b, g.end);
        appendU32(b, g.startGlyph);
    }
    return b;
}

Bytes cmapTable(const std::vector<EncodingRecord>& records) {
    Bytes b;
    appendU16(b, 0);
    appendU16(b, static_cast<std::uint16_t>(records.size()));
    Bytes subtables;
    const std::size_t dataStart = 4 + 8 * records.size();
    for (const auto& r : records) {
        appendU16(b, r.platform);
        appendU16(b, r.encoding);
        // Offsets count from the start of the cmap table: with one record the subtable begins at 4
        // + 8 = 12. An explicit offset replaces only this number, and the subtable is still
        // appended.
        appendU32(b, r.offset.value_or(static_cast<std::uint32_t>(dataStart + subtables.size())));
        append(subtables, r.subtable);
    }
    append(b, subtables);
    return b;
}

Bytes kernTable(const std::vector<KernPair>& pairs) {
    auto sorted = pairs;
    // Ordered by left glyph, then right, because readers may search the pairs by halving.
    std::sort(sorted.begin(), sorted.end(), [](const KernPair& a, const KernPair& b) {
        return std::pair(a.left, a.right) < std::pair(b.left, b.right);
    });
    Bytes b;
    appendU16(b, 0);  // version
    appendU16(b, 1);  // nTables
    appendU16(b, 0);  // subtable version
    // The subtable length leaves out the 4-byte table header: two pairs give 14 + 12 = 26.
    appendU16(b, static_cast<std::uint16_t>(14 + 6 * sorted.size()));
    appendU16(b, 0x0001);
    appendU16(b, static_cast<std::uint16_t>(sorted.size()));
    appendU16(b, 0);
    appendU16(b, 0);
    appendU16(b, 0);
    for (const auto& p : sorted) {
        appendU16(b, p.left);
        appendU16(b, p.right);
        appendI16(b, p.value);
    }
    return b;
}

Tables fontTables(const FontRecipe& recipe) {
    const auto glyphCount = static_cast<std::uint16_t>(recipe.glyphs.size());
    // An override goes to both hhea and hmtx, so the two stay consistent with each other even when
    // it differs from the glyph count.
    const std::uint16_t longMetrics = recipe.numberOfHMetrics.value_or(glyphCount);

    Bytes glyf, loca;
    for (const auto& g : recipe.glyphs) {
        if (recipe.longLocaOffsets) {
            appendU32(loca, static_cast<std::uint32_t>(glyf.size()));
        } else {
            // Short offsets are stored halved, which works because glyphs start at even positions:
            // 33 bytes of data are padded to 34, and the next glyph gets 17.
            appendU16(loca, static_cast<std::uint16_t>(glyf.size() / 2));
        }
        append(glyf, g.data);
        if (!recipe.longLocaOffsets && glyf.size() % 2 != 0) glyf.push_back(0);  // short offsets count words
    }
    // One more offset than there are glyphs is needed, as a glyph's length is the difference to
    // the next offset. Equal neighbours mean a glyph without an outline.
    if (recipe.longLocaOffsets) {
        appendU32(loca, static_cast<std::uint32_t>(glyf.size()));
    } else {
        appendU16(loca, static_cast<std::uint16_t>(glyf.size() / 2));
    }

    Tables tables;
    tables.push_back({"head", headTable(recipe)});
    tables.push_back({"maxp", maxpTable(glyphCount)});
    // A cmap from the recipe replaces the generated one entirely, and `characters` is then
    // ignored.
    tables.push_back({"cmap", recipe.cmap ? *recipe.cmap : cmapTable({{3, 1, cmapFormat4(recipe.characters), {}}})});
    if (!recipe.kerning.empty()) tables.push_back({"kern", kernTable(recipe.kerning)});
    tables.push_back({"hhea", hheaTable(longMetrics)});
    tables.push_back({"hmtx", hmtxTable(recipe, longMetrics)});
    tables.push_back({"loca", loca});
    tables.push_back({"glyf", glyf});
    return tables;
}

// The reference allows editing a table in place. A missing table fails the test without stopping
// it, and the edit then lands in a shared dummy that keeps its content between calls.
Bytes& tableBytes(Tables& tables, std::string_view tag) {
    for (auto& t : tables) {
        if (t.tag == tag) return t.bytes;
    }
    ADD_FAILURE() << "the test font has no " << tag << " table";
    static Bytes none;
    return none;
}

// A tag that is not present is no failure here, unlike in tableBytes().
void removeTable(Tables& tables, std::string_view tag) {
    std::erase_if(tables, [&](const Table& t) { return t.tag == tag; });
}

// Table offsets count from the start of the file, so they include the `fontStart` zero bytes in
// front. `fontStart` must be a multiple of 4: the offsets round each length up, while the padding
// goes by the total size, and only then do the two agree.
Bytes assembleFont(const Tables& tables, std::uint32_t fontStart) {
    Bytes b(fontStart, 0);
    appendU32(b, 0x00010000);
    appendU16(b, static_cast<std::uint16_t>(tables.size()));
    appendU16(b, 0);  // searchRange, entrySelector, rangeShift: not read
    appendU16(b, 0);
    appendU16(b, 0);
    std::size_t dataOffset = b.size() + 16 * tables.size();
    for (const auto& t : tables) {
        for (std::size_t i = 0; i < 4; ++i) b.push_back(i < t.tag.size() ? static_cast<std::uint8_t>(t.tag[i]) : ' ');
        appendU32(b, 0);  // checksum: not read
        appendU32(b, static_cast<std::uint32_t>(dataOffset));
        // Stores the length without padding: a head table has 54 here, while the next table starts
        // 56 bytes later.
        appendU32(b, static_cast<std::uint32_t>(t.bytes.size()));
        dataOffset += (t.bytes.size() + 3) / 4 * 4;
    }
    for (const auto& t : tables) {
        append(b, t.bytes);
        padTo4(b);
    }
    return b;
}

Bytes assembleCollection(const Tables& tables, std::uint32_t version, std::uint32_t fontCount) {
    // Version 2 has 12 more header bytes, left at zero here. Two fonts need 20 bytes in version 1
    // and 32 in version 2.
    const std::uint32_t headerSize = 12 + 4 * fontCount + (version == 0x00020000 ? 12 : 0);
    Bytes b = assembleFont(tables, headerSize);
    putU32(b, 0, 0x74746366);  // "ttcf"
    putU32(b, 4, version);
    putU32(b, 8, fontCount);
    // Every entry points to the same font, so the collection holds one set of tables however many
    // fonts it announces.
    for (std::uint32_t i = 0; i < fontCount; ++i) putU32(b, 12 + 4 * i, headerSize);
    return b;
}

// Tests that need damaged tables call the two steps themselves and edit the tables in between.
Bytes buildFont(const FontRecipe& recipe) { return assembleFont(fontTables(recipe)); }

// Glyph 0 stands for missing characters, so anything other than 'A' falls back to the 6 x 12
// block.
FontRecipe minimalFontRecipe() {
    FontRecipe recipe;
    recipe.glyphs = {{simpleGlyph({rectangle(0, 0, 6, 12)}), 8, {}},
                   {simpleGlyph({rectangle(0, 0, 10, 20)}), 12, {}}};
    recipe.characters = {{U'A', 1}};
    return recipe;
}

}  // namespace photocap::test
