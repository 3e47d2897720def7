/*
 * Decodes the raw bytes of an entry into numbers: the type's value class picks one of three
 * element readers, which runs count times and advances by the size of the type. The raw bytes are
 * copied into the result too, so text and undefined values are complete without numbers. The loops
 * take their bounds from count alone, so the byte span has to match type and count.
 */
#include "metadata/tag_value_decoding.hpp"

#include <bit>

#include "byte_view.hpp"
#include "metadata/field_type_traits.hpp"

namespace photocap::metadata {
namespace {

std::int64_t integerAt(ByteView bytes, std::uint64_t at, std::uint16_t type, ByteOrder order) {
    switch (type) {
        case fieldType::byte: return bytes.u8(at);
        case fieldType::unsignedShort: return bytes.u16(at, order);
        case fieldType::unsignedLong: return bytes.u32(at, order);
        // Casting to the signed type of the stored width comes first, so that widening to 64 bits
        // extends the sign: 0xFF gives -1, not 255.
        case fieldType::signedByte: return static_cast<std::int8_t>(bytes.u8(at));
        case fieldType::signedShort: return static_cast<std::int16_t>(bytes.u16(at, order));
        default: return static_cast<std::int32_t>(bytes.u32(at, order));  // SLONG
    }
}

// The stored 0xFFFFFFFF becomes -1 in a signed rational and 4294967295 in an unsigned one. A zero
// denominator passes through, as nothing is divided here.
Rational rationalAt(ByteView bytes, std::uint64_t at, std::uint16_t type, ByteOrder order) {
    const std::uint32_t numerator = bytes.u32(at, order);
    const std::uint32_t denominator = bytes.u32(at + 4, order);
    if (type == fieldType::signedRational) {
        return {static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator)};
    }
    return {numerator, denominator};
}

double floatAt(ByteView bytes, std::uint64_t at, std::uint16_t type, ByteOrder order) {
    // float to double is exact, so a stored FLOAT keeps every digit of its value.
    return type == fieldType::singleFloat ? static_cast<double>(std::bit_cast<float>(bytes.u32(at, order)))
                                          : std::bit_cast<double>(bytes.u64(at, order));
}

}  // namespace

// A type that integerAt does not list is read as a signed 32-bit number, so the caller has to know
// that the type is an integer one.
std::int64_t firstInteger(std::uint16_t type, std::span<const std::uint8_t> bytes, ByteOrder order) {
    return integerAt(ByteView(bytes), 0, type, order);
}

TagValue decodeTagValue(std::uint16_t tagId, std::uint16_t type, std::uint32_t count,
                        std::span<const std::uint8_t> bytes, ByteOrder order) {
    TagValue value;
    value.tagId = tagId;
    value.fieldType = type;
    value.count = count;
    value.bytes.assign(bytes.begin(), bytes.end());
    value.byteOrder = order;
    value.valueClass = valueClassOf(type);

    const std::uint64_t step = bytesPerValue(type);
    const ByteView values(bytes);
    switch (value.valueClass) {
        case ValueClass::integer:
            value.integers.reserve(count);
            // The product is formed in 64 bits because step has that width, so a large count
            // cannot wrap the position.
            for (std::uint32_t i = 0; i < count; ++i) value.integers.push_back(integerAt(values, i * step, type, order));
            break;
        case ValueClass::rational:
            value.rationals.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) value.rationals.push_back(rationalAt(values, i * step, type, order));
            break;
        case ValueClass::floatingPoint:
            value.floats.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) value.floats.push_back(floatAt(values, i * step, type, order));
            break;
        case ValueClass::text:
        case ValueClass::undefined:
            break;
    }
    return value;
}

}  // namespace photocap::metadata
