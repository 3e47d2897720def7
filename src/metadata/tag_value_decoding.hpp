#pragma once
// Turns the stored bytes of one entry into a tag value with its numbers.

#include <cstdint>
#include <span>

#include "metadata/tag_value.hpp"

namespace photocap::metadata {

// `bytes` holds exactly bytesPerValue(fieldType) × count bytes; fieldType is one of the twelve.
TagValue decodeTagValue(std::uint16_t tagId, std::uint16_t fieldType, std::uint32_t count,
                        std::span<const std::uint8_t> bytes, ByteOrder order);

// The first number of an integer-class value (BYTE, SHORT, LONG, SBYTE, SSHORT, SLONG), widened
// or sign-extended; `bytes` holds at least one value.
std::int64_t firstInteger(std::uint16_t fieldType, std::span<const std::uint8_t> bytes, ByteOrder order);

}  // namespace photocap::metadata
