/*
 * Makes any byte range of the filtered PNG stream from the canvas pixels. fill walks the rows the
 * range touches, settles each row's filter through choose unless the first one was given, and has
 * filterBytes write the part of the row inside the range. Both helpers draw raw bytes from load,
 * which keeps two converted segments in raw_, normally one of the current row and one of the row
 * above. fill resets this shared state, so one object cannot run two fills at once.
 */
#include "imaging/png_encode/filtered_stream.hpp"

#include <algorithm>
#include <cstring>

namespace photocap::imaging {
namespace {

// Room before a segment's first byte for the pixel to its left; 16 keeps the samples aligned.
constexpr std::size_t leftMargin = 16;

}  // namespace

std::uint32_t StreamFilterer::segmentCount() const {
    // Rounds up so that a partial last segment counts: width 20000 gives (20000 + 16383) / 16384 =
    // 2.
    return (layout_.width + segmentPixels - 1) / segmentPixels;
}

const std::uint8_t* StreamFilterer::loadOne(std::int64_t row, std::uint32_t segment,
                                            const RawSegment* keep) {
    // With keep null, raw_[0] is the slot refilled.
    RawSegment& slot = keep == &raw_[0] ? raw_[1] : raw_[0];
    slot.bytes.reserve(leftMargin + std::size_t{segmentPixels} * 4);
    const unsigned bpp = layout_.bpp();
    const std::uint32_t firstPixel = segment * segmentPixels;
    const std::uint32_t pixels = std::min(layout_.width - firstPixel, segmentPixels);
    std::uint8_t* dst = slot.bytes.data() + leftMargin;
    if (row < 0) {
        std::memset(dst - bpp, 0, (std::size_t{pixels} + 1) * bpp);
    } else {
        const std::uint8_t* src = pixels_ + (static_cast<std::size_t>(row) * layout_.width + firstPixel) * 4;
        if (firstPixel == 0) {
            std::memset(dst - bpp, 0, bpp);
        } else {
            // The left neighbour is converted again from the canvas, as the segment before may no
            // longer be in a slot.
            convertPixels(layout_.colourType, src - 4, 1, dst - bpp);
        }
        convertPixels(layout_.colourType, src, pixels, dst);
    }
    slot.row = row;
    slot.segment = segment;
    return dst;
}

StreamFilterer::RawPair StreamFilterer::load(std::uint32_t row, std::uint32_t segment) {
    const auto holding = [&](std::int64_t r) -> const RawSegment* {
        for (const auto& raw : raw_) {
            if (raw.row == r && raw.segment == segment) return &raw;
        }
        return nullptr;
    };
    // Going down the rows, the current row of one step is the previous row of the next, so the
    // slot that is still needed is never the one refilled.
    const RawSegment* cur = holding(row);
    const RawSegment* prev = holding(std::int64_t{row} - 1);
    const std::uint8_t* curBytes =
        cur ? cur->bytes.data() + leftMargin : loadOne(row, segment, prev);
    // Looked up again because loadOne may just have filled a slot with the current row; with a
    // stale null, loading the row above would overwrite it.
    cur = holding(row);
    const std::uint8_t* prevBytes =
        prev ? prev->bytes.data() + leftMargin : loadOne(std::int64_t{row} - 1, segment, cur);
    const std::uint32_t pixels = std::min(layout_.width - segment * segmentPixels, segmentPixels);
    return {curBytes, prevBytes, std::size_t{pixels} * layout_.bpp()};
}

FilterType StreamFilterer::choose(std::uint32_t row) {
    const unsigned bpp = layout_.bpp();
    const std::uint32_t segments = segmentCount();
    return chooseFilterBy([&](FilterType filter, std::uint64_t limit) {
        std::uint64_t total = 0;
        // Stops once the sum reaches limit, so a total at or above limit may cover only part of
        // the row.
        for (std::uint32_t segment = 0; segment < segments && total < limit; ++segment) {
            const RawPair raw = load(row, segment);
            total += filterCost(filter, bpp, raw.cur, raw.prev, raw.count, limit - total);
        }
        return total;
    });
}

void StreamFilterer::filterBytes(std::uint32_t row, FilterType filter, std::uint64_t first,
                                 std::uint64_t end, std::uint8_t* out) {
    const unsigned bpp = layout_.bpp();
    const std::uint64_t segmentBytes = std::uint64_t{segmentPixels} * bpp;
    // first and end count from the row's first filtered byte, after the filter type. At 3 bytes
    // per pixel a segment is 49152 bytes, so 50000 to 100000 takes 48304 bytes of segment 1 from
    // skip 848, then 1696 bytes of segment 2.
    for (std::uint64_t segment = first / segmentBytes; segment * segmentBytes < end; ++segment) {
        const std::uint64_t segmentStart = segment * segmentBytes;
        const std::uint64_t from = std::max(first, segmentStart);
        const std::uint64_t to = std::min(end, segmentStart + segmentBytes);
        const RawPair raw = load(row, static_cast<std::uint32_t>(segment));
        const std::size_t skip = from - segmentStart;
        applyFilter(filter, bpp, raw.cur + skip, raw.prev + skip, to - from, out + (from - first));
    }
}

FilterType StreamFilterer::fill(const std::uint8_t* pixels, const StreamLayout& layout, std::uint64_t firstRow,
                                std::uint64_t lastRow, std::uint64_t begin, std::uint64_t end,
                                std::optional<FilterType> firstRowFilter, std::uint8_t* out) {
    pixels_ = pixels;
    layout_ = layout;
    for (auto& raw : raw_) raw.row = -2;  // the scratch may hold rows of another canvas
    const std::uint64_t lineBytes = layout.lineBytes();
    FilterType filter = FilterType::none;
    for (std::uint64_t row = firstRow; row <= lastRow; ++row) {
        const auto r = static_cast<std::uint32_t>(row);
        const std::uint64_t rowStart = row * lineBytes;
        std::uint64_t from = std::max(begin, rowStart);
        const std::uint64_t to = std::min(end, rowStart + lineBytes);
        // choose weighs the whole row even when the range holds only a piece of it, so ranges that
        // share a row agree on its filter.
        filter = row == firstRow && firstRowFilter ? *firstRowFilter : choose(r);
        if (from == rowStart) {
            out[from - begin] = static_cast<std::uint8_t>(filter);
            ++from;
        }
        // The 1 taken off is the filter-type byte: with 301-byte lines and begin 700, row 2 starts
        // at 602 and filtering starts at byte 97. A range that ends right after the type byte
        // leaves nothing to filter.
        if (from < to) filterBytes(r, filter, from - rowStart - 1, to - rowStart - 1, out + (from - begin));
    }
    return filter;
}

}  // namespace photocap::imaging
