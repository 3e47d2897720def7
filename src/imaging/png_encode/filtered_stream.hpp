#pragma once
// The uncompressed PNG image data: for every row, its filter-type byte and the filtered row. The
// parallel encoder cuts this stream at fixed byte positions that fall anywhere in a row, so rows
// are filtered a piece at a time: any byte range of the stream can be made on its own.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "imaging/png_encode/byte_buffer.hpp"
#include "imaging/png_encode/colour_type_and_alpha.hpp"
#include "imaging/png_encode/row_filter.hpp"
#include "imaging/picture/canvas.hpp"

namespace photocap::imaging {

struct StreamLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngColourType colourType = PngColourType::truecolour;

    unsigned bpp() const { return bytesPerPixel(colourType); }
    std::uint64_t rowBytes() const { return std::uint64_t{bpp()} * width; }
    // A row's share of the stream: its filter-type byte, then the filtered row.
    std::uint64_t lineBytes() const { return 1 + rowBytes(); }
    std::uint64_t totalBytes() const { return lineBytes() * height; }
};

// Makes ranges of the filtered stream of one canvas. One per worker: it holds that worker's
// scratch rows, kept between photos.
class StreamFilterer {
public:
    // Writes the stream bytes [begin, end), all within rows firstRow to lastRow, to out. The
    // filter of firstRow is taken from firstRowFilter when given (it was chosen by whoever made
    // the start of that row). Returns the filter of lastRow.
    FilterType fill(const Canvas& canvas, const StreamLayout& layout, std::uint64_t firstRow,
                    std::uint64_t lastRow, std::uint64_t begin, std::uint64_t end,
                    std::optional<FilterType> firstRowFilter, std::uint8_t* out) {
        return fill(canvas.data(), layout, firstRow, lastRow, begin, end, firstRowFilter, out);
    }
    // The same from the canvas's pixels alone (rows 4 x width bytes apart), for rows read while
    // the rest of the canvas is still being decoded.
    FilterType fill(const std::uint8_t* pixels, const StreamLayout& layout, std::uint64_t firstRow,
                    std::uint64_t lastRow, std::uint64_t begin, std::uint64_t end,
                    std::optional<FilterType> firstRowFilter, std::uint8_t* out);

    // Rows are converted in segments of this many pixels, so the scratch stays small for any
    // width; a row of at most this width is converted only once.
    static constexpr std::uint32_t segmentPixels = 16384;

private:
    struct RawSegment {
        std::int64_t row = -2;  // -1 is the zero row above the first row
        std::uint32_t segment = 0;
        ByteBuffer bytes;
    };
    struct RawPair {
        const std::uint8_t* cur;
        const std::uint8_t* prev;
        std::size_t count;  // raw bytes of the segment
    };

    FilterType choose(std::uint32_t row);
    void filterBytes(std::uint32_t row, FilterType filter, std::uint64_t first, std::uint64_t end,
                     std::uint8_t* out);
    RawPair load(std::uint32_t row, std::uint32_t segment);
    const std::uint8_t* loadOne(std::int64_t row, std::uint32_t segment, const RawSegment* keep);
    std::uint32_t segmentCount() const;

    const std::uint8_t* pixels_ = nullptr;
    StreamLayout layout_;
    RawSegment raw_[2];
};

}  // namespace photocap::imaging
