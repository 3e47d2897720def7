#pragma once
// What a field type number means for the bytes of a value and for how its numbers are held.

#include <cstdint>

#include "metadata/tag_value.hpp"

namespace photocap::metadata {

// 0 for a type number outside 1 to 12, which makes the entry's value length 0 and so fails it.
constexpr std::uint32_t bytesPerValue(std::uint16_t type) {
    switch (type) {
        case fieldType::byte:
        case fieldType::ascii:
        case fieldType::signedByte:
        case fieldType::undefined: return 1;
        case fieldType::unsignedShort:
        case fieldType::signedShort: return 2;
        case fieldType::unsignedLong:
        case fieldType::signedLong:
        case fieldType::singleFloat: return 4;
        case fieldType::unsignedRational:
        case fieldType::signedRational:
        case fieldType::doubleFloat: return 8;
        default: return 0;
    }
}

// Only meaningful for the twelve types.
constexpr ValueClass valueClassOf(std::uint16_t type) {
    switch (type) {
        case fieldType::ascii: return ValueClass::text;
        case fieldType::undefined: return ValueClass::undefined;
        case fieldType::unsignedRational:
        case fieldType::signedRational: return ValueClass::rational;
        case fieldType::singleFloat:
        case fieldType::doubleFloat: return ValueClass::floatingPoint;
        default: return ValueClass::integer;
    }
}

}  // namespace photocap::metadata
