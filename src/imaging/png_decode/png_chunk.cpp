#include "imaging/png_decode/png_chunk.hpp"

#include <zlib.h>

#include "imaging/png_decode/png_decode_errors.hpp"

namespace photocap::imaging::png {

std::optional<Chunk> readChunk(std::span<const std::uint8_t> file, std::size_t offset) {
    if (offset > file.size() || file.size() - offset < 8) return std::nullopt;
    const std::uint8_t* p = file.data() + offset;
    return Chunk{offset, bigEndian32(p), bigEndian32(p + 4)};
}

std::span<const std::uint8_t> availableData(std::span<const std::uint8_t> file, const Chunk& chunk) {
    const std::size_t begin = chunk.dataStart();
    const std::size_t remaining = file.size() - begin;
    const std::size_t length = chunk.length < remaining ? chunk.length : remaining;
    return file.subspan(begin, length);
}

CrcCheck checkCrc(std::span<const std::uint8_t> file, const Chunk& chunk) {
    if (chunk.end() > file.size()) return CrcCheck::missing;
    // The CRC covers the type and the data, not the length.
    const std::uint8_t* typeAndData = file.data() + chunk.start + 4;
    const uLong computed = crc32_z(0L, typeAndData, std::size_t{chunk.length} + 4);
    const std::uint32_t stored = bigEndian32(file.data() + chunk.crcStart());
    return computed == stored ? CrcCheck::matches : CrcCheck::differs;
}

Result<std::span<const std::uint8_t>> chunkData(std::span<const std::uint8_t> file, const Chunk& chunk) {
    if (chunk.crcStart() > file.size()) return pngDecodeFailure(PngDecodeError::unexpectedEof);
    return file.subspan(chunk.dataStart(), chunk.length);
}

Result<std::size_t> finishChunk(std::span<const std::uint8_t> file, const Chunk& chunk) {
    switch (checkCrc(file, chunk)) {
        case CrcCheck::missing: return pngDecodeFailure(PngDecodeError::unexpectedEof);
        case CrcCheck::differs: return pngDecodeFailure(PngDecodeError::invalidChecksum);
        case CrcCheck::matches: break;
    }
    return static_cast<std::size_t>(chunk.end());
}

}  // namespace photocap::imaging::png
