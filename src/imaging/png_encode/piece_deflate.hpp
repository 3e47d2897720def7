#pragma once
// One piece of the filtered stream, compressed on its own by libdeflate at level 6 as raw deflate
// data, joinable: every piece but the last ends with a block not marked final (the one change our
// copy of libdeflate carries, third_party/libdeflate/README.md), then an empty stored block brings
// it to a byte boundary, so the pieces concatenate into one deflate stream. No piece reaches back
// into another, so each compresses on any worker in any order, and the bytes depend only on where
// the stream is cut.

#include <cstddef>
#include <cstdint>
#include <span>

#include "error.hpp"
#include "imaging/png_encode/byte_buffer.hpp"

struct libdeflate_compressor;

namespace photocap::imaging {

class PieceCompressor {
public:
    PieceCompressor() = default;
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    // The room compress() needs for a piece of `size` bytes: libdeflate's bound (it falls back to
    // stored blocks for data that would not shrink) and the joining bytes.
    static std::size_t outputBound(std::size_t size);

    // Compresses the piece into out (made at least outputBound(input.size()) large) and returns
    // the compressed size.
    Result<std::size_t> compress(std::span<const std::uint8_t> input, bool last, ByteBuffer& out);

private:
    libdeflate_compressor* compressor_ = nullptr;
};

}  // namespace photocap::imaging
