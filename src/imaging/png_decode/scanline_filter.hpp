#pragma once
// Reversing the per-row filters of PNG image data.

#include <cstdint>
#include <span>

namespace photocap::imaging::png {

inline constexpr std::uint8_t lastFilterType = 4;  // None, Sub, Up, Average, Paeth

// Undoes `filter` (0 to 4) on `row` in place. `previous` is the row above, already unfiltered,
// or all zeros for the first row of a pass; `distance` is the filters' byte distance to the
// previous pixel.
void unfilterRow(std::uint8_t filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> previous,
                 unsigned distance);

// The same for the first row of a pass, whose row above counts as zeros, without needing one.
void unfilterFirstRow(std::uint8_t filter, std::span<std::uint8_t> row, unsigned distance);

}  // namespace photocap::imaging::png
