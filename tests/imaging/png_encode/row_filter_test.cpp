// The filter choice of one row: the cost of a filtered byte, each of the five filters winning on
// a row made for it, and ties going to the candidate tried earlier.

#include "imaging/png_encode/row_filter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/png_encode/png_writer.hpp"
#include "support/png_checks.hpp"

namespace photocap::imaging {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A row with the zero bytes to the left of its start that the filters read.
struct PaddedRow {
    PaddedRow(unsigned bpp, Bytes bytes) : bpp(bpp), storage(bpp, 0) {
        storage.insert(storage.end(), bytes.begin(), bytes.end());
    }
    const std::uint8_t* data() const { return storage.data() + bpp; }
    std::size_t size() const { return storage.size() - bpp; }
    unsigned bpp;
    Bytes storage;
};

// count pixels of bpp samples each, sample k of pixel x given by f(x, k).
Bytes pixels(unsigned bpp, int count, const std::function<int(int x, int k)>& f) {
    Bytes row;
    for (int x = 0; x < count; ++x) {
        for (unsigned k = 0; k < bpp; ++k) row.push_back(static_cast<std::uint8_t>(f(x, static_cast<int>(k))));
    }
    return row;
}

FilterType choose(unsigned bpp, const Bytes& cur, const Bytes& prev) {
    const PaddedRow c(bpp, cur), p(bpp, prev);
    return chooseFilter(bpp, c.data(), p.data(), c.size());
}

TEST(RowFilter, EachFilterWinsOnARowMadeForIt) {
    constexpr int n = 8;
    struct Case {
        const char* name;
        std::function<int(int, int)> cur, prev;
        FilterType expected;
    };
    // Two halves: small horizontal steps under a large vertical offset, then the reverse. Up and
    // Sub each fit one half; Paeth picks the better neighbour in both.
    const auto paethPrev = [](int x, int k) { return 50 + (x < n / 2 ? x + 1 : n / 2 + 10 * (x - n / 2 + 1)) + k; };
    const auto averageCur = [](int x, int) {
        int v = 100;  // each sample the mean of its left neighbour and the 200 above it
        for (int i = 0; i < x; ++i) v = (v + 200) / 2;
        return v;
    };
    const Case cases[] = {
        {"row like the one above: Up", [](int x, int k) { return 37 * x + k; },
         [](int x, int k) { return 37 * x + k; }, FilterType::up},
        {"steps both ways: Paeth", [&](int x, int k) { return paethPrev(x, k) + (x < n / 2 ? 10 : 1); }, paethPrev,
         FilterType::paeth},
        {"small samples under large ones: None", [](int x, int) { return x % 2 == 0 ? 0 : 2; },
         [](int, int) { return 100; }, FilterType::none},
        {"ramp under noise: Sub", [](int x, int) { return 10 * x; },
         [](int x, int k) {
             const int i = x * 3 + k;
             return (i * 97 + 13 * (i % 5) * 31) % 256;
         },
         FilterType::sub},
        {"means of left and above: Average", averageCur, [](int, int) { return 200; }, FilterType::average},
    };
    for (unsigned bpp : {3u, 4u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", bpp " + std::to_string(bpp));
            EXPECT_EQ(choose(bpp, pixels(bpp, n, c.cur), pixels(bpp, n, c.prev)), c.expected);
        }
    }
}

TEST(RowFilter, TiesKeepTheCandidateTriedFirst) {
    const Bytes zeros(24, 0);
    // On the first row Up equals None and Paeth equals Sub, so neither 0 nor 1 can win there.
    EXPECT_EQ(choose(3, zeros, zeros), FilterType::up);                    // all five cost 0
    EXPECT_EQ(choose(3, Bytes(24, 100), zeros), FilterType::paeth);        // Paeth = Sub < the rest
    EXPECT_EQ(choose(4, Bytes(24, 100), zeros), FilterType::paeth);
    EXPECT_EQ(choose(3, pixels(3, 8, [](int x, int) { return x % 2 ? 3 : 0; }), zeros), FilterType::up);
}

TEST(RowFilter, CostsEachByteAsASignedMagnitude) {
    struct Case {
        std::uint8_t byte;
        std::uint64_t cost;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {127, 127}, {128, 128}, {129, 127}, {255, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.byte});
        const PaddedRow row(3, {c.byte}), above(3, {0});
        EXPECT_EQ(filterCost(FilterType::none, 3, row.data(), above.data(), 1, UINT64_MAX), c.cost);
    }
    // A long row is summed in full below the limit, and may stop once it reaches the limit.
    const PaddedRow ones(4, Bytes(100000, 1)), zeros(4, Bytes(100000, 0));
    EXPECT_EQ(filterCost(FilterType::none, 4, ones.data(), zeros.data(), ones.size(), 100001), 100000u);
    EXPECT_GE(filterCost(FilterType::none, 4, ones.data(), zeros.data(), ones.size(), 5000), 5000u);
}

TEST(RowFilter, FilterBytesInTheFileFollowTheRows) {
    // Row 0 is a ramp, where Sub beats Up and so Paeth, equal to Sub on a first row, wins; row 1
    // repeats row 0; row 2 is flat under the ramp, where only Sub sees the flatness.
    Canvas canvas = Canvas::allocateChecked(16, 3);
    for (std::uint32_t x = 0; x < 16; ++x) {
        for (int k = 0; k < 3; ++k) {
            canvas.row(0)[4 * x + k] = static_cast<std::uint8_t>(x * 40 + k * 7);
            canvas.row(1)[4 * x + k] = canvas.row(0)[4 * x + k];
            canvas.row(2)[4 * x + k] = 90;
        }
        canvas.row(0)[4 * x + 3] = canvas.row(1)[4 * x + 3] = canvas.row(2)[4 * x + 3] = 255;
    }
    PngWriter writer(2);
    pngtest::RecordingSink sink;
    ASSERT_TRUE(writer.write(canvas, sink));
    const auto stream = pngtest::filteredStreamOf(sink.joined());
    ASSERT_TRUE(stream);
    const std::size_t line = 1 + 16 * 3;
    ASSERT_EQ(stream->size(), 3 * line);
    EXPECT_EQ((*stream)[0], 4);
    EXPECT_EQ((*stream)[line], 2);
    EXPECT_EQ((*stream)[2 * line], 1);
}

}  // namespace
}  // namespace photocap::imaging
