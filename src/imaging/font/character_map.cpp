#include "imaging/font/character_map.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "imaging/font/font_errors.hpp"

namespace photocap::imaging {
namespace {

constexpr std::uint64_t encodingRecordsStart = 4;
constexpr std::uint64_t encodingRecordSize = 8;

constexpr std::uint16_t platformUnicode = 0;
constexpr std::uint16_t platformWindows = 3;

// Format 4: format, length, language, segCountX2, searchRange, entrySelector, rangeShift; then
// endCode[], a pad word, startCode[], idDelta[], idRangeOffset[], glyphIdArray[].
constexpr std::uint64_t format4HeaderSize = 14;
// Format 12: format, reserved, length, language, numGroups; then 12-byte groups.
constexpr std::uint64_t format12HeaderSize = 16;
constexpr std::uint64_t groupSize = 12;

bool isPreferredUnicode(std::uint16_t platform, std::uint16_t encoding) {
    return platform == platformUnicode && (encoding == 3 || encoding == 4);
}

bool isWindowsUnicode(std::uint16_t platform, std::uint16_t encoding) {
    return platform == platformWindows && (encoding == 0 || encoding == 1 || encoding == 10);
}

// The offset of the chosen subtable: the first Unicode-platform record with encoding 3 or 4, else
// the last Windows record with encoding 0, 1 or 10.
std::optional<std::uint32_t> chooseSubtable(ByteView cmap, std::uint16_t recordCount) {
    std::optional<std::uint32_t> windows;
    for (std::uint64_t i = 0; i < recordCount; ++i) {
        const std::uint64_t record = encodingRecordsStart + encodingRecordSize * i;
        const std::uint16_t platform = cmap.u16(record);
        const std::uint16_t encoding = cmap.u16(record + 2);
        const std::uint32_t offset = cmap.u32(record + 4);
        if (isPreferredUnicode(platform, encoding)) return offset;
        if (isWindowsUnicode(platform, encoding)) windows = offset;
    }
    return windows;
}

std::string hexBytes(ByteView bytes, std::uint64_t offset, std::uint64_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i > 0) text.push_back(' ');
        const std::uint8_t b = bytes.u8(offset + i);
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

}  // namespace

Result<CharacterMap> CharacterMap::select(ByteView cmap) {
    if (cmap.size() < encodingRecordsStart) return fontFailure(FontError::cmapTooShort);
    const std::uint16_t recordCount = cmap.u16(2);
    if (!cmap.contains(encodingRecordsStart, encodingRecordSize * recordCount)) {
        return fontFailure(FontError::cmapTooShort);
    }
    const auto chosen = chooseSubtable(cmap, recordCount);
    if (!chosen) return fontFailure(FontError::cmapEncoding);
    const std::uint32_t offset = *chosen;
    // A subtable must at least hold its format word; one whose header is cut off by the end of
    // cmap is placed where no subtable fits, so it gets the same text.
    if (offset == 0 || !cmap.contains(offset, 2)) return fontFailure(FontError::badCmapOffset);

    CharacterMap map;
    map.cmap_ = cmap;
    map.subtable_ = offset;
    const std::uint16_t format = cmap.u16(offset);
    if (format == 4) {
        if (!cmap.contains(offset, format4HeaderSize)) return fontFailure(FontError::badCmapOffset);
        const std::uint16_t language = cmap.u16(offset + 4);
        if (language != 0) return fontFailure(FontError::cmapLanguage, {std::to_string(language)});
        const std::uint16_t segCountX2 = cmap.u16(offset + 6);
        if (segCountX2 % 2 != 0) return fontFailure(FontError::badSegCountX2, {std::to_string(segCountX2)});
        map.format_ = Format::segmentToDelta;
        map.segCountX2_ = segCountX2;
        // Segment i is usable when its idRangeOffset, the last of its four entries, fits.
        const std::uint64_t rangeOffsets = offset + format4HeaderSize + 2 + 3 * std::uint64_t{segCountX2};
        const std::uint64_t room = cmap.size() > rangeOffsets ? (cmap.size() - rangeOffsets) / 2 : 0;
        map.entryCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(segCountX2 / 2, room));
        return map;
    }
    if (format == 12) {
        if (!cmap.contains(offset, format12HeaderSize)) return fontFailure(FontError::badCmapOffset);
        if (cmap.u16(offset + 2) != 0) return fontFailure(FontError::badCmapFormat12Reserved, {hexBytes(cmap, offset, 4)});
        const std::uint32_t language = cmap.u32(offset + 8);
        if (language != 0) return fontFailure(FontError::cmapLanguage, {std::to_string(language)});
        const std::uint32_t groupCount = cmap.u32(offset + 12);
        // In 64 bits, so a group count that wraps the 32-bit product cannot pass.
        if (cmap.u32(offset + 4) != format12HeaderSize + groupSize * groupCount) {
            return fontFailure(FontError::inconsistentCmapLength);
        }
        map.format_ = Format::segmentedCoverage;
        const std::uint64_t room = (cmap.size() - offset - format12HeaderSize) / groupSize;
        map.entryCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(groupCount, room));
        return map;
    }
    return fontFailure(FontError::cmapFormat, {std::to_string(format)});
}

GlyphIndex CharacterMap::glyphIndex(char32_t codePoint) const {
    return format_ == Format::segmentToDelta ? lookUpSegments(codePoint) : lookUpGroups(codePoint);
}

GlyphIndex CharacterMap::lookUpSegments(char32_t codePoint) const {
    if (codePoint > 0xFFFF) return 0;
    const std::uint64_t endCodes = subtable_ + format4HeaderSize;
    const std::uint64_t startCodes = endCodes + segCountX2_ + 2;
    const std::uint64_t idDeltas = startCodes + segCountX2_;
    const std::uint64_t idRangeOffsets = idDeltas + segCountX2_;

    // The first segment whose endCode is at least the code point; segments are sorted by endCode.
    std::uint32_t low = 0;
    std::uint32_t high = entryCount_;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (cmap_.u16(endCodes + 2 * std::uint64_t{mid}) < codePoint) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low == entryCount_) return 0;
    const std::uint64_t segment = 2 * std::uint64_t{low};
    const std::uint16_t startCode = cmap_.u16(startCodes + segment);
    if (codePoint < startCode) return 0;

    const std::uint16_t idDelta = cmap_.u16(idDeltas + segment);
    const std::uint64_t rangeOffsetAt = idRangeOffsets + segment;
    const std::uint16_t idRangeOffset = cmap_.u16(rangeOffsetAt);
    if (idRangeOffset == 0) return (codePoint + idDelta) & 0xFFFF;

    // idRangeOffset counts bytes from its own position into glyphIdArray.
    const std::uint64_t glyphAt = rangeOffsetAt + idRangeOffset + 2 * std::uint64_t{codePoint - startCode};
    if (!cmap_.contains(glyphAt, 2)) return 0;
    const std::uint16_t glyph = cmap_.u16(glyphAt);
    return glyph == 0 ? 0 : (glyph + idDelta) & 0xFFFF;
}

GlyphIndex CharacterMap::lookUpGroups(char32_t codePoint) const {
    const std::uint64_t groups = subtable_ + format12HeaderSize;
    std::uint32_t low = 0;
    std::uint32_t high = entryCount_;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (cmap_.u32(groups + groupSize * mid + 4) < codePoint) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low == entryCount_) return 0;
    const std::uint64_t group = groups + groupSize * low;
    const std::uint32_t startCode = cmap_.u32(group);
    if (codePoint < startCode) return 0;
    const std::uint64_t glyph = std::uint64_t{cmap_.u32(group + 8)} + (codePoint - startCode);
    // Past 32 bits the index cannot name a glyph of this font either way.
    return glyph > 0xFFFFFFFF ? GlyphIndex{0xFFFFFFFF} : static_cast<GlyphIndex>(glyph);
}

}  // namespace photocap::imaging
