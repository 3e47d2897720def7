#include "imaging/png_encode/piece_deflate.hpp"

#include <libdeflate.h>

#include "imaging/png_encode/deflate_blocks.hpp"
#include "imaging/png_encode/png_encode_errors.hpp"

namespace photocap::imaging {
namespace {

constexpr int compressionLevel = 6;

// At most one byte to finish the stored block's three header bits, then LEN 0000 and NLEN FFFF.
constexpr std::size_t joinBytes = 5;

// Clears the final bit of the block whose header starts at headerBit and ends the piece, whose
// last block ends at endBit, with an empty stored block; returns the piece's new size.
std::size_t joinAt(std::uint8_t* out, std::uint64_t headerBit, std::uint64_t endBit) {
    out[headerBit / 8] &= static_cast<std::uint8_t>(~(1u << (headerBit % 8)));
    std::size_t end = static_cast<std::size_t>((endBit + 7) / 8);
    const unsigned freeBits = static_cast<unsigned>(end * 8 - endBit);
    if (freeBits > 0) out[end - 1] &= static_cast<std::uint8_t>((1u << (8 - freeBits)) - 1);
    // The stored block's BFINAL 0 and BTYPE 00 take three zero bits, of the free ones and, when
    // fewer are free, of one more byte; its LEN 0 and NLEN FFFF then start on a byte boundary.
    if (freeBits < 3) out[end++] = 0;
    out[end++] = 0x00;
    out[end++] = 0x00;
    out[end++] = 0xFF;
    out[end++] = 0xFF;
    return end;
}

}  // namespace

PieceCompressor::~PieceCompressor() { libdeflate_free_compressor(compressor_); }

std::size_t PieceCompressor::outputBound(std::size_t size) {
    // Any compressor of this build: the bound is then known before one is allocated.
    return libdeflate_deflate_compress_bound(nullptr, size) + joinBytes + deflateWalkSlack;
}

Result<std::size_t> PieceCompressor::compress(std::span<const std::uint8_t> input, bool last, ByteBuffer& out) {
    if (compressor_ == nullptr) {
        compressor_ = libdeflate_alloc_compressor(compressionLevel);
        if (compressor_ == nullptr) return pngEncodeFailure(PngEncodeError::outOfMemory);
    }
    out.reserve(outputBound(input.size()));
    const std::size_t size = libdeflate_deflate_compress(compressor_, input.data(), input.size(), out.data(),
                                                         out.capacity() - joinBytes - deflateWalkSlack);
    if (size == 0) return pngEncodeFailure(PngEncodeError::compressFailed);
    if (last) return size;
    const auto lastBlock = findLastBlock(out.data(), size);
    if (!lastBlock) return pngEncodeFailure(PngEncodeError::joinFailed);
    return joinAt(out.data(), lastBlock->headerBit, lastBlock->endBit);
}

}  // namespace photocap::imaging
