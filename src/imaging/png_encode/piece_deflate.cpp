#include "imaging/png_encode/piece_deflate.hpp"

#include <libdeflate.h>

#include "imaging/png_encode/png_encode_errors.hpp"

namespace photocap::imaging {
namespace {

constexpr int compressionLevel = 6;
constexpr int rawWindowBits = -15;  // a raw deflate stream: the zlib header and checksum are ours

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

PieceCompressor::~PieceCompressor() {
    libdeflate_free_compressor(compressor_);
    if (inflaterReady_) inflateEnd(&inflater_);
}

std::size_t PieceCompressor::outputBound(std::size_t size) {
    // Any compressor of this build: the bound is then known before one is allocated.
    return libdeflate_deflate_compress_bound(nullptr, size) + joinBytes;
}

Result<> PieceCompressor::start() {
    if (compressor_ == nullptr) {
        compressor_ = libdeflate_alloc_compressor(compressionLevel);
        if (compressor_ == nullptr) return std::unexpected(pngEncodeFailure(PngEncodeError::outOfMemory));
    }
    if (!inflaterReady_) {
        inflater_ = z_stream{};
        const int code = inflateInit2(&inflater_, rawWindowBits);
        if (code != Z_OK) {
            return std::unexpected(pngEncodeFailure(code == Z_MEM_ERROR ? PngEncodeError::outOfMemory
                                                                         : PngEncodeError::joinFailed));
        }
        inflaterReady_ = true;
    } else if (inflateReset(&inflater_) != Z_OK) {
        return std::unexpected(pngEncodeFailure(PngEncodeError::joinFailed));
    }
    return {};
}

Result<std::size_t> PieceCompressor::compress(std::span<std::uint8_t> input, bool last, ByteBuffer& out) {
    if (auto ok = start(); !ok) return std::unexpected(ok.error());
    out.reserve(outputBound(input.size()));
    const std::size_t size =
        libdeflate_deflate_compress(compressor_, input.data(), input.size(), out.data(), out.capacity() - joinBytes);
    if (size == 0) return std::unexpected(pngEncodeFailure(PngEncodeError::compressFailed));
    if (last) return size;
    return makeJoinable(input, out.data(), size);
}

// Decodes the piece a block at a time to learn where its last block's header starts and where its
// last end-of-block code ends, then clears that block's final bit and appends an empty stored
// block. This is the step that lets pieces made apart join into one stream.
Result<std::size_t> PieceCompressor::makeJoinable(std::span<std::uint8_t> input, std::uint8_t* out,
                                                  std::size_t size) {
    inflater_.next_in = out;
    inflater_.avail_in = static_cast<uInt>(size);
    inflater_.next_out = input.data();
    inflater_.avail_out = static_cast<uInt>(input.size());
    std::uint64_t lastHeaderBit = 0;
    for (;;) {
        const int code = inflate(&inflater_, Z_BLOCK);
        if (code != Z_OK) return std::unexpected(pngEncodeFailure(PngEncodeError::joinFailed));
        // Bit 7: stopped between two blocks; bit 6: the block before was the final one; the low
        // six bits: the bits of the last byte taken that are not used yet.
        if ((inflater_.data_type & 128) == 0) continue;
        const std::uint64_t bit = std::uint64_t{size - inflater_.avail_in} * 8 - (inflater_.data_type & 63);
        if ((inflater_.data_type & 64) == 0) {
            lastHeaderBit = bit;
            continue;
        }
        return joinAt(out, lastHeaderBit, bit);
    }
}

}  // namespace photocap::imaging
