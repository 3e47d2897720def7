/*
 * Checks a kern table once and then answers pair lookups from it by binary search.
 * KerningTable::read refuses a bad header or length and stores the view with a pair count cut to
 * the bytes present. The lookup relies on that count and makes no bounds checks of its own.
 */
#include "imaging/font/kerning_table.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "imaging/font/font_errors.hpp"

namespace photocap::imaging {
namespace {

// kern header (version, nTables), then the first subtable: version, length, coverage, nPairs,
// searchRange, entrySelector, rangeShift, and the pairs.
constexpr std::uint64_t firstPairOffset = 18;
constexpr std::uint64_t subtableHeaderSize = 14;
constexpr std::uint64_t pairSize = 6;
constexpr std::uint16_t horizontalFormat0 = 0x0001;

std::string hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

}  // namespace

Result<KerningTable> KerningTable::read(ByteView kern) {
    KerningTable table;
    if (kern.size() == 0) return table;
    if (kern.size() < firstPairOffset) return fontFailure(FontError::kernTooShort);
    const std::uint16_t version = kern.u16(0);
    if (version != 0) return fontFailure(FontError::kernVersion, {std::to_string(version)});
    if (kern.u16(2) == 0) return fontFailure(FontError::kernNoTables);
    const std::uint16_t coverage = kern.u16(8);
    if (coverage != horizontalFormat0) return fontFailure(FontError::kernCoverage, {hex4(coverage)});
    const std::uint16_t pairCount = kern.u16(10);
    // The length field has 16 bits but the sum is formed in 64, so it cannot wrap: 3 pairs need
    // exactly 32, and more than 10920 pairs can never match.
    if (kern.u16(6) != subtableHeaderSize + pairSize * pairCount) {
        return fontFailure(FontError::badKernTableLength);
    }
    table.kern_ = kern;
    // Whole pairs present after the header: 40 bytes give (40 - 18) / 6 = 3, whatever pairCount
    // states.
    const std::uint64_t room = (kern.size() - firstPairOffset) / pairSize;
    table.pairCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(pairCount, room));
    return table;
}

std::int16_t KerningTable::kerning(GlyphIndex left, GlyphIndex right) const {
    if (left > 0xFFFF || right > 0xFFFF) return 0;
    // Left 5 and right 7 give 0x00050007; a larger index would spill into the other half, hence
    // the check above.
    const std::uint32_t key = left << 16 | right;
    // Pairs are sorted by left glyph, then right glyph: one 32-bit key.
    std::uint32_t low = 0;
    std::uint32_t high = pairCount_;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const std::uint32_t probe = kern_.u32(firstPairOffset + pairSize * mid);
        if (probe == key) return kern_.i16(firstPairOffset + pairSize * mid + 4);
        if (probe < key) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return 0;
}

}  // namespace photocap::imaging
