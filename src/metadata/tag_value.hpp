#pragma once
// One directory entry as read from the TIFF stream. A tag value is never changed after decoding.

#include <cstdint>
#include <vector>

#include "byte_view.hpp"

namespace photocap::metadata {

// The twelve TIFF field types; any other type number makes an entry fail to decode.
namespace fieldType {
inline constexpr std::uint16_t byte = 1;
inline constexpr std::uint16_t ascii = 2;
inline constexpr std::uint16_t unsignedShort = 3;
inline constexpr std::uint16_t unsignedLong = 4;
inline constexpr std::uint16_t unsignedRational = 5;
inline constexpr std::uint16_t signedByte = 6;
inline constexpr std::uint16_t undefined = 7;
inline constexpr std::uint16_t signedShort = 8;
inline constexpr std::uint16_t signedLong = 9;
inline constexpr std::uint16_t signedRational = 10;
inline constexpr std::uint16_t singleFloat = 11;
inline constexpr std::uint16_t doubleFloat = 12;
}  // namespace fieldType

using photocap::ByteOrder;

enum class ValueClass { text, undefined, integer, rational, floatingPoint };

struct Rational {
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;  // as stored: never reduced, may be 0
    bool operator==(const Rational&) const = default;
};

struct TagValue {
    std::uint16_t tagId = 0;
    std::uint16_t fieldType = 0;  // 1 to 12
    std::uint32_t count = 0;      // never 0 nor 0xFFFFFFFF; for ASCII the bytes, terminator included
    std::vector<std::uint8_t> bytes;  // bytes per value × count, as stored
    ByteOrder byteOrder = ByteOrder::littleEndian;
    ValueClass valueClass = ValueClass::undefined;

    // Exactly one of these holds count numbers, chosen by the value class; text and undefined
    // values hold none.
    std::vector<std::int64_t> integers;
    std::vector<Rational> rationals;
    std::vector<double> floats;
};

}  // namespace photocap::metadata
