/*
 * Finds where each known table lies in a font file. locateFont checks the file header, follows a
 * collection to its first member and returns the offset where that font starts. readTableDirectory
 * then walks the table records from there and stores each recognised range under its TableTag. The
 * first failed check ends the reading, so a returned directory holds only ranges that lie inside
 * the data.
 */
#include "imaging/font/table_directory.hpp"

#include <optional>
#include <string>

#include "imaging/font/font_errors.hpp"
#include "big_endian.hpp"

namespace photocap::imaging {
namespace {

constexpr std::uint32_t trueTypeVersion = 0x00010000;
constexpr std::uint32_t collectionTag = fourCharacterCode("ttcf");
constexpr std::uint32_t collectionVersion1 = 0x00010000;
constexpr std::uint32_t collectionVersion2 = 0x00020000;
constexpr std::uint64_t offsetTableSize = 12;
constexpr std::uint64_t tableRecordSize = 16;

// The array of five is four characters and the terminator, so a name of another length does not
// compile; short tags are padded, as in "cvt ".
constexpr std::uint32_t tag(const char (&name)[5]) { return fourCharacterCode(name); }

std::optional<TableTag> recognisedTag(std::uint32_t value) {
    switch (value) {
        case tag("OS/2"): return TableTag::os2;
        case tag("cmap"): return TableTag::cmap;
        case tag("cvt "): return TableTag::cvt;
        case tag("fpgm"): return TableTag::fpgm;
        case tag("glyf"): return TableTag::glyf;
        case tag("hdmx"): return TableTag::hdmx;
        case tag("head"): return TableTag::head;
        case tag("hhea"): return TableTag::hhea;
        case tag("hmtx"): return TableTag::hmtx;
        case tag("kern"): return TableTag::kern;
        case tag("loca"): return TableTag::loca;
        case tag("maxp"): return TableTag::maxp;
        case tag("name"): return TableTag::name;
        case tag("prep"): return TableTag::prep;
        case tag("vmtx"): return TableTag::vmtx;
        default: return std::nullopt;
    }
}

// The start of the font to use: 0 for a single font, the first member of a collection.
Result<std::uint64_t> locateFont(ByteView data) {
    // Twelve bytes cover a single font's offset table as well as the collection's tag, version and
    // font count read below.
    if (data.size() < offsetTableSize) return fontFailure(FontError::dataTooShort);
    const std::uint32_t version = data.u32(0);
    if (version == trueTypeVersion) return 0;
    if (version != collectionTag) return fontFailure(FontError::badTtfVersion);

    const std::uint32_t collection = data.u32(4);
    if (collection != collectionVersion1 && collection != collectionVersion2) {
        return fontFailure(FontError::badTtcVersion);
    }
    const std::uint32_t fontCount = data.u32(8);
    if (fontCount == 0) return fontFailure(FontError::badTtcFontCount);
    // The offsets start at byte 12, four bytes each: 3 fonts need bytes 12 to 23. The product is
    // 64-bit, so a huge count cannot wrap.
    if (!data.contains(offsetTableSize, std::uint64_t{4} * fontCount)) {
        return fontFailure(FontError::ttcOffsetTableTooShort);
    }
    const std::uint32_t first = data.u32(offsetTableSize);
    // Offset 0 would lead back to the collection header. An offset equal to the data size passes
    // here and fails the next check.
    if (first == 0 || first > data.size()) return fontFailure(FontError::badTtcOffset);

    if (!data.contains(first, offsetTableSize)) return fontFailure(FontError::dataTooShort);
    const std::uint32_t memberVersion = data.u32(first);
    if (memberVersion == collectionTag) return fontFailure(FontError::recursiveTtc);
    if (memberVersion != trueTypeVersion) return fontFailure(FontError::badTtfVersion);
    return first;
}

}  // namespace

Result<TableDirectory> readTableDirectory(ByteView data) {
    const auto start = locateFont(data);
    if (!start) return std::unexpected(start.error());

    // locateFont has made sure that 12 bytes exist at the start, so the count can be read
    // unchecked.
    const std::uint16_t tableCount = data.u16(*start + 4);
    const std::uint64_t recordsStart = *start + offsetTableSize;
    if (!data.contains(recordsStart, tableRecordSize * tableCount)) {
        return fontFailure(FontError::dataTooShort);
    }

    TableDirectory directory;
    for (std::uint64_t i = 0; i < tableCount; ++i) {
        const std::uint64_t record = recordsStart + tableRecordSize * i;
        const auto known = recognisedTag(data.u32(record));
        if (!known) continue;
        // Offsets count from the start of the data, not from the collection member, so *start is
        // not added.
        const std::uint32_t offset = data.u32(record + 8);
        const std::uint32_t length = data.u32(record + 12);
        // Compared in 64 bits, so a sum that wraps past 2^32 is refused too; the text shows the
        // sum as a 32-bit number.
        if (std::uint64_t{offset} + length > data.size()) {
            return fontFailure(FontError::tableOutOfBounds, {std::to_string(static_cast<std::uint32_t>(offset + length))});
        }
        // The enumerator is the array index: a new TableTag also needs a larger
        // recognisedTableCount and a case in recognisedTag.
        directory.tables[static_cast<std::size_t>(*known)] = {offset, length};
    }
    return directory;
}

}  // namespace photocap::imaging
