#pragma once
// Advance widths and left side bearings from hmtx.

#include <cstdint>

#include "byte_view.hpp"
#include "imaging/font/character_map.hpp"

namespace photocap::imaging {

struct HorizontalMetrics {
    std::uint16_t advanceWidth = 0;
    std::int16_t leftSideBearing = 0;
};

class HorizontalMetricsTable {
public:
    HorizontalMetricsTable() = default;
    HorizontalMetricsTable(ByteView hmtx, std::uint16_t longMetricCount)
        : hmtx_(hmtx), longMetricCount_(longMetricCount) {}

    // Glyphs past numberOfHMetrics share the last advance width and have a bearing of their own.
    // With no long metrics at all the advance is 0. Entries outside hmtx read as 0; the length
    // check at load time rules that out for every glyph below the glyph count.
    HorizontalMetrics metrics(GlyphIndex glyph) const {
        if (glyph < longMetricCount_) {
            return {hmtx_.u16(4 * std::uint64_t{glyph}), hmtx_.i16(4 * std::uint64_t{glyph} + 2)};
        }
        const std::uint64_t bearings = 4 * std::uint64_t{longMetricCount_};
        const std::uint16_t lastAdvance =
            longMetricCount_ == 0 ? std::uint16_t{0} : hmtx_.u16(bearings - 4);
        return {lastAdvance, hmtx_.i16(bearings + 2 * (std::uint64_t{glyph} - longMetricCount_))};
    }

private:
    ByteView hmtx_;
    std::uint16_t longMetricCount_ = 0;
};

}  // namespace photocap::imaging
