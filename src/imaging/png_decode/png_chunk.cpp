/*
 * Finds a PNG chunk at a given offset and gives views of its data in the file's own bytes.
 * readChunk looks only at the length and type, so a chunk's length is unproven until
 * availableData, chunkData or checkCrc holds it against the end of the file. To walk a file, pass
 * the offset that finishChunk returns to the next readChunk.
 */
#include "imaging/png_decode/png_chunk.hpp"

#include <zlib.h>

#include "byte_view.hpp"
#include "imaging/png_decode/png_decode_errors.hpp"

namespace photocap::imaging::png {

std::optional<Chunk> readChunk(std::span<const std::uint8_t> file, std::size_t offset) {
    const ByteView bytes(file);
    if (!bytes.contains(offset, 8)) return std::nullopt;
    return Chunk{offset, bytes.u32(offset), bytes.u32(offset + 4)};
}

std::span<const std::uint8_t> availableData(std::span<const std::uint8_t> file, const Chunk& chunk) {
    return ByteView(file).sub(chunk.dataStart(), chunk.length).bytes();
}

CrcCheck checkCrc(std::span<const std::uint8_t> file, const Chunk& chunk) {
    const ByteView bytes(file);
    // end() - start is length + 12, worked out in 64 bits so that a length near 2^32 cannot wrap.
    // The reads below rely on this test.
    if (!bytes.contains(chunk.start, chunk.end() - chunk.start)) return CrcCheck::missing;
    // The CRC covers the type and the data, not the length.
    const std::span<const std::uint8_t> typeAndData = bytes.sub(chunk.start + 4, std::uint64_t{chunk.length} + 4).bytes();
    const uLong computed = crc32_z(0L, typeAndData.data(), typeAndData.size());
    return computed == bytes.u32(chunk.crcStart()) ? CrcCheck::matches : CrcCheck::differs;
}

Result<std::span<const std::uint8_t>> chunkData(std::span<const std::uint8_t> file, const Chunk& chunk) {
    const ByteView bytes(file);
    if (!bytes.contains(chunk.dataStart(), chunk.length)) return pngDecodeFailure(PngDecodeError::unexpectedEof);
    return bytes.sub(chunk.dataStart(), chunk.length).bytes();
}

Result<std::size_t> finishChunk(std::span<const std::uint8_t> file, const Chunk& chunk) {
    switch (checkCrc(file, chunk)) {
        case CrcCheck::missing: return pngDecodeFailure(PngDecodeError::unexpectedEof);
        case CrcCheck::differs: return pngDecodeFailure(PngDecodeError::invalidChecksum);
        case CrcCheck::matches: break;
    }
    // The CRC matched, so the whole chunk lies in the file and its end fits size_t.
    return static_cast<std::size_t>(chunk.end());
}

}  // namespace photocap::imaging::png
