#pragma once
// The pieces of one canvas made ahead of its write, while the canvas still decodes: the rows that
// nothing draws on after decoding (those above the captions) are filtered and compressed, as an
// opaque picture, as soon as the decoder has finished them, on the deflater's workers and beside
// whatever else those are doing. The deflater's run for the same canvas emits them first; the
// bytes are those run() would make.
//
// It is the decoder's progress for that canvas, and it lives as long as the canvas it reads: its
// destructor, or canvasDropped() before that, waits for its tasks and frees what they made.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/picture/decode_progress.hpp"
#include "imaging/png_encode/parallel_deflate.hpp"

namespace photocap::imaging {

class PiecesAhead final : public DecodeProgress {
public:
    // For a canvas of which all but the bottom `changedRows` rows stay as decoded; `besideAnother`
    // when another canvas is held while it decodes, which keeps it within the smaller cap.
    PiecesAhead(ParallelDeflater& deflater, std::uint64_t changedRows, bool besideAnother = false);
    ~PiecesAhead();
    PiecesAhead(const PiecesAhead&) = delete;
    PiecesAhead& operator=(const PiecesAhead&) = delete;

    void rowsDecoded(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                     std::uint32_t rows) noexcept override;
    void canvasDropped() noexcept override;

    // Pieces posted so far (for tests).
    std::uint64_t piecesPosted() const { return posted_; }

private:
    friend class ParallelDeflater;

    // Whether the pieces were made from these pixels as this layout.
    bool serves(const std::uint8_t* pixels, const StreamLayout& layout) const;
    void start(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height);
    // Posts the pieces the first `rows` rows complete, while the cap allows.
    void postReady(std::uint64_t rows) noexcept;
    // Waits for the tasks, frees what they made; nothing is made ahead any more.
    void drop() noexcept;

    ParallelDeflater& deflater_;
    const std::uint64_t changedRows_;
    bool started_ = false;
    PieceStream stream_;
    // Index = piece; sized once at the start, so a task's slot never moves.
    std::vector<PieceSlot> slots_;
    std::uint64_t limit_ = 0;   // pieces that may be made ahead
    std::uint64_t posted_ = 0;
    PieceTasks tasks_;
};

}  // namespace photocap::imaging
