#pragma once
// Pieces made ahead, fed by the decoder's progress: rows that
// nothing draws on after decoding (those above the captions) are filtered and compressed as soon
// as the decoder has finished them, as an opaque picture; the PNG writer then emits them first.

#include <cstdint>

#include "imaging/picture/decode_progress.hpp"
#include "imaging/png_encode/parallel_deflate.hpp"

namespace photocap::imaging {

class PiecesAheadFeed final : public DecodeProgress {
public:
    explicit PiecesAheadFeed(ParallelDeflater& deflater) : deflater_(deflater) {}

    // Readies it for the next picture, of which all but the bottom `changedRows` rows stay as
    // decoded.
    void expect(std::uint64_t changedRows);

    void rowsDecoded(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                     std::uint32_t rows) noexcept override;
    void canvasDropped() noexcept override;

private:
    ParallelDeflater& deflater_;
    std::uint64_t changedRows_ = 0;
    const std::uint8_t* started_ = nullptr;  // the pixels the deflater was started on
};

}  // namespace photocap::imaging
