#pragma once
// The five PNG row filters, the cost of a filtered row and the choice of a row's filter.
//
// A raw row is given as `cur` and `prev` (the raw row above, all zeros above the first row). Both
// must be readable `bpp` bytes before their start: those bytes are the pixel to the left, zeros at
// the row's start. The filters read only raw bytes, so every byte of a row is filtered on its own
// and the loops vectorise.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace photocap::imaging {

enum class FilterType : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// The order in which candidates are tried; a tie keeps the one tried earlier.
inline constexpr FilterType filterTrialOrder[5] = {FilterType::up, FilterType::paeth, FilterType::none,
                                                   FilterType::sub, FilterType::average};

// The sum of |v| over the filtered bytes read as signed 8-bit values. The summing may stop as
// soon as it reaches `limit`; the result is then some value >= limit.
std::uint64_t filterCost(FilterType filter, unsigned bpp, const std::uint8_t* cur, const std::uint8_t* prev,
                         std::size_t count, std::uint64_t limit);

// Writes the `count` filtered bytes to out.
void applyFilter(FilterType filter, unsigned bpp, const std::uint8_t* cur, const std::uint8_t* prev,
                 std::size_t count, std::uint8_t* out);

// The cheapest filter by filterTrialOrder, where costOf(filter, limit) behaves as filterCost does
// over the whole row. Up becomes the best; a later candidate replaces it only when strictly cheaper.
template <class CostOf>
FilterType chooseFilterBy(CostOf&& costOf) {
    FilterType best = filterTrialOrder[0];
    std::uint64_t bestCost = costOf(best, UINT64_MAX);
    for (std::size_t i = 1; i < std::size(filterTrialOrder); ++i) {
        const std::uint64_t cost = costOf(filterTrialOrder[i], bestCost);
        if (cost < bestCost) {
            best = filterTrialOrder[i];
            bestCost = cost;
        }
    }
    return best;
}

// The cheapest filter for a whole row held in memory.
FilterType chooseFilter(unsigned bpp, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t count);

}  // namespace photocap::imaging
