#pragma once
// One block of the image data compressed as a piece of a larger deflate stream: a raw deflate
// stream at level 6 with a 32 KiB window, primed with the 32 KiB of input before the block, so its
// matches may reach back across the cut as in one long stream. A block ends byte-aligned with a
// sync flush, so blocks join by plain concatenation; the last one ends with the final block.

#include <cstddef>
#include <cstdint>
#include <span>

#include <zlib.h>

#include "error.hpp"
#include "imaging/png_encode/byte_buffer.hpp"

namespace photocap::imaging {

// How far back deflate matches reach, and so how much earlier input primes a block.
inline constexpr std::size_t deflateWindowBytes = 32768;

class BlockCompressor {
public:
    BlockCompressor() = default;
    ~BlockCompressor();
    BlockCompressor(const BlockCompressor&) = delete;
    BlockCompressor& operator=(const BlockCompressor&) = delete;

    // Compresses input into out, which grows as needed, and returns the compressed size.
    // The dictionary is the input just before the block (at most 32 KiB are used).
    Result<std::size_t> compress(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input,
                                 bool last, ByteBuffer& out);

private:
    Result<> start();

    z_stream stream_{};
    bool ready_ = false;
};

}  // namespace photocap::imaging
