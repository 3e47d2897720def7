#include "imaging/png_encode/pieces_ahead_feed.hpp"

#include <new>

namespace photocap::imaging {

void PiecesAheadFeed::expect(std::uint64_t changedRows) {
    deflater_.dropAhead();
    changedRows_ = changedRows;
    started_ = nullptr;
}

void PiecesAheadFeed::rowsDecoded(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                               std::uint32_t rows) noexcept {
    if (started_ != pixels) {
        // A JPEG canvas is always opaque, so its colour type is known before its last row.
        try {
            const std::uint64_t stableRows = height > changedRows_ ? height - changedRows_ : 0;
            deflater_.startAhead(pixels, {width, height, PngColourType::truecolour}, stableRows);
        } catch (const std::bad_alloc&) {
            deflater_.dropAhead();  // only a gain of time is lost
        }
        started_ = pixels;
    }
    deflater_.rowsReady(rows);
}

void PiecesAheadFeed::canvasDropped() noexcept {
    deflater_.dropAhead();
    started_ = nullptr;
}

}  // namespace photocap::imaging
