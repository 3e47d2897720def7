/*
 * Restores the bytes of a row in place by adding back what the chosen filter predicted from
 * neighbouring bytes. Rows must be handled from top to bottom, because unfilterRow needs the
 * finished row above, while unfilterFirstRow is the shortcut for a row above of zeros. Sums wrap
 * at 8 bits, so 200 + 100 gives 44.
 */
#include "imaging/png_decode/scanline_filter.hpp"

#include <cstddef>
#include <cstdlib>

namespace photocap::imaging::png {
namespace {

// Picks the neighbour nearest to left + above - upperLeft. For 10, 20 and 12 the estimate is 18,
// the distances are 8, 2 and 6, and above wins. Ties go to left, then above; another order would
// restore wrong bytes.
std::uint8_t paethPredictor(int left, int above, int upperLeft) {
    const int estimate = left + above - upperLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toUpperLeft = std::abs(estimate - upperLeft);
    if (toLeft <= toAbove && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
    if (toAbove <= toUpperLeft) return static_cast<std::uint8_t>(above);
    return static_cast<std::uint8_t>(upperLeft);
}

}  // namespace

void unfilterRow(std::uint8_t filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> previous,
                 unsigned distance) {
    std::uint8_t* r = row.data();
    const std::uint8_t* up = previous.data();
    const std::size_t n = row.size();
    // The first d bytes have no pixel to their left. The cap keeps the loops inside a row shorter
    // than the distance.
    const std::size_t d = distance < n ? distance : n;
    switch (filter) {
        case 1:
            // Must run left to right, since r[i - d] has to be restored already.
            for (std::size_t i = d; i < n; ++i) r[i] = static_cast<std::uint8_t>(r[i] + r[i - d]);
            break;
        case 2:
            for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::uint8_t>(r[i] + up[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < d; ++i) r[i] = static_cast<std::uint8_t>(r[i] + up[i] / 2);
            for (std::size_t i = d; i < n; ++i) {
                r[i] = static_cast<std::uint8_t>(r[i] + (unsigned{r[i - d]} + unsigned{up[i]}) / 2);
            }
            break;
        case 4:
            // With no pixel to the left, Paeth picks the byte above.
            for (std::size_t i = 0; i < d; ++i) r[i] = static_cast<std::uint8_t>(r[i] + up[i]);
            for (std::size_t i = d; i < n; ++i) {
                r[i] = static_cast<std::uint8_t>(r[i] + paethPredictor(r[i - d], up[i], up[i - d]));
            }
            break;
        default: break;
    }
}

void unfilterFirstRow(std::uint8_t filter, std::span<std::uint8_t> row, unsigned distance) {
    std::uint8_t* r = row.data();
    const std::size_t n = row.size();
    const std::size_t d = distance < n ? distance : n;
    switch (filter) {
        case 1:
        case 4:  // Paeth of (left, 0, 0) is always the left byte
            for (std::size_t i = d; i < n; ++i) r[i] = static_cast<std::uint8_t>(r[i] + r[i - d]);
            break;
        case 3:
            // With zeros above, the average is half the left byte, rounded down: 9 adds 4.
            for (std::size_t i = d; i < n; ++i) r[i] = static_cast<std::uint8_t>(r[i] + r[i - d] / 2);
            break;
        default: break;  // None and Up leave the row as it is
    }
}

}  // namespace photocap::imaging::png
