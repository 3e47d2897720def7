#pragma once
// The chunk layer of a PNG file held in memory: length, type, data and CRC, with every read
// checked against the end of the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "error.hpp"
#include "big_endian.hpp"

namespace photocap::imaging::png {

constexpr std::uint32_t chunkType(std::string_view name) { return fourCharacterCode(name); }

inline constexpr std::uint32_t typeIHDR = chunkType("IHDR");
inline constexpr std::uint32_t typePLTE = chunkType("PLTE");
inline constexpr std::uint32_t typeTRNS = chunkType("tRNS");
inline constexpr std::uint32_t typeIDAT = chunkType("IDAT");
inline constexpr std::uint32_t typeIEND = chunkType("IEND");

// The longest chunk the format allows; a longer skipped chunk is a fault of its own.
inline constexpr std::uint32_t maxChunkLength = 0x7FFFFFFF;

struct Chunk {
    std::size_t start = 0;  // offset of the length field
    std::uint32_t length = 0;
    std::uint32_t type = 0;

    std::size_t dataStart() const { return start + 8; }
    // Offset of the CRC, which may lie beyond the end of a cut-off file.
    std::uint64_t crcStart() const { return std::uint64_t{dataStart()} + length; }
    std::uint64_t end() const { return crcStart() + 4; }
};

// The chunk whose length field begins at `offset`, or nothing when fewer than 8 bytes remain.
std::optional<Chunk> readChunk(std::span<const std::uint8_t> file, std::size_t offset);

// The part of the chunk's data that the file holds: all of it, unless the file ends inside it.
std::span<const std::uint8_t> availableData(std::span<const std::uint8_t> file, const Chunk& chunk);

enum class CrcCheck { matches, differs, missing };

// Compares the stored CRC with the one of type and data; "missing" when the file ends first.
CrcCheck checkCrc(std::span<const std::uint8_t> file, const Chunk& chunk);

// The chunk's whole data, or "unexpected EOF" when the file ends inside it.
Result<std::span<const std::uint8_t>> chunkData(std::span<const std::uint8_t> file, const Chunk& chunk);

// Verifies the CRC and gives the offset of the next chunk: "unexpected EOF" when the file ends
// first, "png: invalid format: invalid checksum" when the CRC differs.
Result<std::size_t> finishChunk(std::span<const std::uint8_t> file, const Chunk& chunk);

}  // namespace photocap::imaging::png
