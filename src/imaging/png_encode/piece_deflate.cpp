#include "imaging/png_encode/piece_deflate.hpp"

#include <libdeflate.h>

#include "imaging/png_encode/png_encode_errors.hpp"
#include "imaging/picture/picture_errors.hpp"

namespace photocap::imaging {
namespace {

constexpr int compressionLevel = 6;

// At most one byte to finish the stored block's three header bits, then LEN 0000 and NLEN FFFF.
constexpr std::size_t joinBytes = 5;

// Ends a piece whose last block is not final with an empty stored block, so that the next piece's
// first block starts on a byte boundary; returns the piece's new size. The bits of the last byte
// above lastByteBits are zero, as the stored block's BFINAL 0 and BTYPE 00 need.
std::size_t appendEmptyStoredBlock(std::uint8_t* out, std::size_t size, unsigned lastByteBits) {
    // The three header bits fit in the last byte's free bits, or take one more byte.
    if (lastByteBits == 0 || lastByteBits > 5) out[size++] = 0;
    out[size++] = 0x00;
    out[size++] = 0x00;
    out[size++] = 0xFF;
    out[size++] = 0xFF;
    return size;
}

}  // namespace

PieceCompressor::~PieceCompressor() { libdeflate_free_compressor(compressor_); }

std::size_t PieceCompressor::outputBound(std::size_t size) {
    // Any compressor of this build: the bound is then known before one is allocated.
    return libdeflate_deflate_compress_bound(nullptr, size) + joinBytes;
}

Result<std::size_t> PieceCompressor::compress(std::span<const std::uint8_t> input, bool last, ByteBuffer& out) {
    if (compressor_ == nullptr) {
        compressor_ = libdeflate_alloc_compressor(compressionLevel);
        if (compressor_ == nullptr) return std::unexpected(outOfMemory());
    }
    out.reserve(outputBound(input.size()));
    const std::size_t room = out.capacity() - joinBytes;
    if (last) {
        const std::size_t size = libdeflate_deflate_compress(compressor_, input.data(), input.size(), out.data(), room);
        if (size == 0) return pngEncodeFailure(PngEncodeError::compressFailed);
        return size;
    }
    unsigned lastByteBits = 0;
    const std::size_t size = libdeflate_deflate_compress_unfinished(compressor_, input.data(), input.size(),
                                                                    out.data(), room, &lastByteBits);
    if (size == 0) return pngEncodeFailure(PngEncodeError::compressFailed);
    return appendEmptyStoredBlock(out.data(), size, lastByteBits);
}

}  // namespace photocap::imaging
