#pragma once
// Big-endian numbers that photocap writes itself: the PNG writer's fields, and four-letter tags
// named in the code (PNG chunk types, TrueType table tags). Input is read through ByteView.

#include <cstdint>
#include <string_view>

namespace photocap {

// A four-letter tag read as one big-endian number: PNG chunk types, TrueType table tags.
constexpr std::uint32_t fourCharacterCode(std::string_view name) {
    return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

constexpr void putBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

}  // namespace photocap
