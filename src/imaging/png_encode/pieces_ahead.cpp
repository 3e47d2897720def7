#include "imaging/png_encode/pieces_ahead.hpp"

#include <algorithm>
#include <new>

namespace photocap::imaging {

PiecesAhead::PiecesAhead(ParallelDeflater& deflater, std::uint64_t changedRows, bool besideAnother)
    : deflater_(deflater), changedRows_(changedRows), tasks_{.held = true, .beside = besideAnother} {}

PiecesAhead::~PiecesAhead() { drop(); }

void PiecesAhead::rowsDecoded(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                              std::uint32_t rows) noexcept {
    if (!started_) {
        try {
            start(pixels, width, height);
        } catch (const std::bad_alloc&) {
            drop();  // only a gain of time is lost
        }
        started_ = true;
    }
    postReady(rows);
}

void PiecesAhead::canvasDropped() noexcept { drop(); }

bool PiecesAhead::serves(const std::uint8_t* pixels, const StreamLayout& layout) const {
    return started_ && stream_.pixels == pixels && stream_.layout.width == layout.width &&
           stream_.layout.height == layout.height && stream_.layout.colourType == layout.colourType;
}

void PiecesAhead::start(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height) {
    // Without worker threads the decoding thread would make the pieces itself: nothing is gained.
    if (!deflater_.threaded()) return;
    // A JPEG canvas is always opaque, so its colour type is known before its last row.
    stream_ = PieceStream(pixels, {width, height, PngColourType::truecolour});
    const std::uint64_t stableRows = height > changedRows_ ? height - changedRows_ : 0;
    // The last piece is compressed as the end of the stream, so it waits for the run.
    const std::uint64_t stableBytes = stableRows * stream_.layout.lineBytes();
    limit_ = std::min(stableBytes / ParallelDeflater::pieceBytes, stream_.pieceCount - 1);
    slots_.resize(static_cast<std::size_t>(limit_));
}

void PiecesAhead::postReady(std::uint64_t rows) noexcept {
    // A piece is ready once the row of its last byte is.
    const std::uint64_t readyBytes = std::min<std::uint64_t>(rows, stream_.layout.height) * stream_.layout.lineBytes();
    while (posted_ < limit_ && (posted_ + 1) * ParallelDeflater::pieceBytes <= readyBytes) {
        if (!deflater_.reserveHeld(tasks_)) return;  // the next rows try again
        bool posted = false;
        try {
            posted = deflater_.post(stream_, tasks_, posted_, slots_[posted_]).has_value();
        } catch (const std::bad_alloc&) {
        }
        if (!posted) {
            // Making pieces ahead only saves time: the run makes the rest.
            deflater_.releaseHeld(tasks_, ParallelDeflater::pieceBytes);
            limit_ = posted_;
            return;
        }
        ++posted_;
    }
}

void PiecesAhead::drop() noexcept {
    deflater_.waitFor(tasks_, true);
    deflater_.releaseHeld(tasks_, tasks_.heldBytes);
    slots_.clear();
    slots_.shrink_to_fit();
    stream_ = PieceStream();  // serves no canvas any more
    limit_ = 0;
    posted_ = 0;
}

}  // namespace photocap::imaging
