#include "imaging/png_encode/png_chunks.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include <libdeflate.h>

#include "big_endian.hpp"

namespace photocap::imaging {
namespace {

// Fills in the length before and the CRC after `length` data bytes that follow the type at
// chunk + 4; returns the size of the whole chunk.
std::size_t frameChunk(std::uint8_t* chunk, std::size_t length) {
    putBigEndian32(chunk, static_cast<std::uint32_t>(length));
    // The writing thread frames every chunk of a picture: libdeflate's CRC-32, which folds with
    // carry-less multiplication where the processor has it, costs it a fraction of zlib's.
    putBigEndian32(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, 4 + length));
    return 12 + length;
}

}  // namespace

Result<> writeChunk(ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> chunk(12 + data.size());
    std::memcpy(chunk.data() + 4, type, 4);
    if (!data.empty()) std::memcpy(chunk.data() + 8, data.data(), data.size());
    frameChunk(chunk.data(), data.size());
    return sink.write(chunk);
}

Result<> writeHeaderChunk(ByteSink& sink, std::uint32_t width, std::uint32_t height, PngColourType type) {
    std::array<std::uint8_t, 13> header{};
    putBigEndian32(header.data(), width);
    putBigEndian32(header.data() + 4, height);
    header[8] = 8;  // bit depth
    header[9] = static_cast<std::uint8_t>(type);
    // Compression, filter and interlace method stay 0: deflate, adaptive filtering, no interlace.
    return writeChunk(sink, "IHDR", header);
}

IdatWriter::IdatWriter(ByteSink& sink)
    : sink_(sink), batch_(std::make_unique_for_overwrite<std::uint8_t[]>(chunksPerWrite * chunkBytes)) {}

Result<> IdatWriter::append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), idatChunkBytes - filled_);
        std::memcpy(batch_.get() + framed_ + headerBytes + filled_, bytes.data(), take);
        filled_ += take;
        bytes = bytes.subspan(take);
        if (filled_ == idatChunkBytes) {
            if (auto ok = closeChunk(); !ok) return ok;
        }
    }
    return {};
}

Result<> IdatWriter::finish() {
    if (filled_ > 0) {
        if (auto ok = closeChunk(); !ok) return ok;
    }
    return writeBatch();
}

Result<> IdatWriter::closeChunk() {
    std::uint8_t* chunk = batch_.get() + framed_;
    std::memcpy(chunk + 4, "IDAT", 4);
    framed_ += frameChunk(chunk, filled_);
    filled_ = 0;
    if (framed_ + chunkBytes > chunksPerWrite * chunkBytes) return writeBatch();
    return {};
}

Result<> IdatWriter::writeBatch() {
    if (framed_ == 0) return {};
    const std::size_t size = framed_;
    framed_ = 0;
    return sink_.write({batch_.get(), size});
}

}  // namespace photocap::imaging
