/*
 * Assembles 16, 32 and 64-bit integers byte by byte, whatever the machine's own order or the
 * pointer's alignment, and builds the floating-point readers on them.
 */
#pragma once
// Multi-byte numbers of a TIFF stream, in the stream's byte order. The caller guarantees that
// the bytes are there.

#include <bit>
#include <cstdint>
#include <cstring>

#include "metadata/tag_value.hpp"
#include "big_endian.hpp"

namespace photocap::metadata {

inline std::uint16_t readUnsigned16(const std::uint8_t* p, ByteOrder order) {
    return order == ByteOrder::littleEndian ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : bigEndian16(p);
}

inline std::uint32_t readUnsigned32(const std::uint8_t* p, ByteOrder order) {
    if (order == ByteOrder::littleEndian) {
        // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a
        // signed int after shifting by 24.
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    }
    return bigEndian32(p);
}

inline std::uint64_t readUnsigned64(const std::uint8_t* p, ByteOrder order) {
    const std::uint64_t first = readUnsigned32(p, order);
    const std::uint64_t second = readUnsigned32(p + 4, order);
    // The order also decides which half is high: little-endian bytes 01 and seven zeros give first
    // 1, second 0, hence 1.
    return order == ByteOrder::littleEndian ? second << 32 | first : first << 32 | second;
}

inline float readFloat32(const std::uint8_t* p, ByteOrder order) {
    // Reinterprets the bits without converting the number: 0x3F800000 becomes 1.0.
    return std::bit_cast<float>(readUnsigned32(p, order));
}

inline double readFloat64(const std::uint8_t* p, ByteOrder order) {
    return std::bit_cast<double>(readUnsigned64(p, order));
}

}  // namespace photocap::metadata
