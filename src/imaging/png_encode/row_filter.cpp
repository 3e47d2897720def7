#include "imaging/png_encode/row_filter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace photocap::imaging {
namespace {

using u8 = std::uint8_t;

// |v| of a byte read as signed: v below 128 counts v, else 256 - v. The two's complement negation
// makes this one unsigned minimum, which every vector unit has.
inline u8 magnitude(u8 v) { return std::min<u8>(v, static_cast<u8>(0u - v)); }

// Branch-free, in 16-bit lanes, so that the loop vectorises: written with && the compiler keeps
// it scalar, three times slower.
inline u8 paethPredictor(u8 a, u8 b, u8 c) {
    const std::int16_t pa = static_cast<std::int16_t>(std::abs(std::int16_t(b) - std::int16_t(c)));
    const std::int16_t pb = static_cast<std::int16_t>(std::abs(std::int16_t(a) - std::int16_t(c)));
    const std::int16_t pc =
        static_cast<std::int16_t>(std::abs(std::int16_t(a) + std::int16_t(b) - 2 * std::int16_t(c)));
    const u8 bOrC = pb <= pc ? b : c;
    return ((pa <= pb) & (pa <= pc)) ? a : bOrC;
}

// `left` and `upLeft` point one pixel before cur and prev, so no index runs below zero.
template <FilterType F, unsigned Bpp>
inline u8 filtered(const u8* cur, const u8* prev, const u8* left, const u8* upLeft, std::size_t i) {
    if constexpr (F == FilterType::none) {
        return cur[i];
    } else if constexpr (F == FilterType::sub) {
        return static_cast<u8>(cur[i] - left[i]);
    } else if constexpr (F == FilterType::up) {
        return static_cast<u8>(cur[i] - prev[i]);
    } else if constexpr (F == FilterType::average) {
        return static_cast<u8>(cur[i] - ((unsigned{left[i]} + prev[i]) >> 1));
    } else {
        return static_cast<u8>(cur[i] - paethPredictor(left[i], prev[i], upLeft[i]));
    }
}

// Bytes summed between two looks at the limit: large enough for the vector loop to pay, small
// enough that a hopeless candidate stops early. 4096 * 128 fits 32 bits with room to spare.
constexpr std::size_t costChunk = 4096;

template <FilterType F, unsigned Bpp>
std::uint64_t costOf(const u8* __restrict cur, const u8* __restrict prev, std::size_t count,
                     std::uint64_t limit) {
    const u8* left = cur - Bpp;
    const u8* upLeft = prev - Bpp;
    std::uint64_t total = 0;
    for (std::size_t begin = 0; begin < count && total < limit; begin += costChunk) {
        const std::size_t end = std::min(count, begin + costChunk);
        std::uint32_t sum = 0;
        for (std::size_t i = begin; i < end; ++i) sum += magnitude(filtered<F, Bpp>(cur, prev, left, upLeft, i));
        total += sum;
    }
    return total;
}

template <FilterType F, unsigned Bpp>
void apply(const u8* __restrict cur, const u8* __restrict prev, std::size_t count, u8* __restrict out) {
    const u8* left = cur - Bpp;
    const u8* upLeft = prev - Bpp;
    for (std::size_t i = 0; i < count; ++i) out[i] = filtered<F, Bpp>(cur, prev, left, upLeft, i);
}

template <unsigned Bpp>
std::uint64_t costFor(FilterType filter, const u8* cur, const u8* prev, std::size_t count,
                      std::uint64_t limit) {
    switch (filter) {
        case FilterType::none: return costOf<FilterType::none, Bpp>(cur, prev, count, limit);
        case FilterType::sub: return costOf<FilterType::sub, Bpp>(cur, prev, count, limit);
        case FilterType::up: return costOf<FilterType::up, Bpp>(cur, prev, count, limit);
        case FilterType::average: return costOf<FilterType::average, Bpp>(cur, prev, count, limit);
        case FilterType::paeth: return costOf<FilterType::paeth, Bpp>(cur, prev, count, limit);
    }
    return limit;
}

template <unsigned Bpp>
void applyFor(FilterType filter, const u8* cur, const u8* prev, std::size_t count, u8* out) {
    switch (filter) {
        case FilterType::none: return apply<FilterType::none, Bpp>(cur, prev, count, out);
        case FilterType::sub: return apply<FilterType::sub, Bpp>(cur, prev, count, out);
        case FilterType::up: return apply<FilterType::up, Bpp>(cur, prev, count, out);
        case FilterType::average: return apply<FilterType::average, Bpp>(cur, prev, count, out);
        case FilterType::paeth: return apply<FilterType::paeth, Bpp>(cur, prev, count, out);
    }
}

}  // namespace

std::uint64_t filterCost(FilterType filter, unsigned bpp, const u8* cur, const u8* prev, std::size_t count,
                         std::uint64_t limit) {
    return bpp == 3 ? costFor<3>(filter, cur, prev, count, limit) : costFor<4>(filter, cur, prev, count, limit);
}

void applyFilter(FilterType filter, unsigned bpp, const u8* cur, const u8* prev, std::size_t count, u8* out) {
    if (bpp == 3) {
        applyFor<3>(filter, cur, prev, count, out);
    } else {
        applyFor<4>(filter, cur, prev, count, out);
    }
}

FilterType chooseFilter(unsigned bpp, const u8* cur, const u8* prev, std::size_t count) {
    return chooseFilterBy([&](FilterType filter, std::uint64_t limit) {
        return filterCost(filter, bpp, cur, prev, count, limit);
    });
}

}  // namespace photocap::imaging
