#include "metadata/tag_value_decoding.hpp"

#include "metadata/byte_order_reading.hpp"
#include "metadata/field_type_traits.hpp"

namespace photocap::metadata {
namespace {

std::int64_t integerAt(const std::uint8_t* p, std::uint16_t type, ByteOrder order) {
    switch (type) {
        case fieldType::byte: return *p;
        case fieldType::unsignedShort: return readUnsigned16(p, order);
        case fieldType::unsignedLong: return readUnsigned32(p, order);
        case fieldType::signedByte: return static_cast<std::int8_t>(*p);
        case fieldType::signedShort: return static_cast<std::int16_t>(readUnsigned16(p, order));
        default: return static_cast<std::int32_t>(readUnsigned32(p, order));  // SLONG
    }
}

Rational rationalAt(const std::uint8_t* p, std::uint16_t type, ByteOrder order) {
    const std::uint32_t numerator = readUnsigned32(p, order);
    const std::uint32_t denominator = readUnsigned32(p + 4, order);
    if (type == fieldType::signedRational) {
        return {static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator)};
    }
    return {numerator, denominator};
}

double floatAt(const std::uint8_t* p, std::uint16_t type, ByteOrder order) {
    // float to double is exact, so a stored FLOAT keeps every digit of its value.
    return type == fieldType::singleFloat ? static_cast<double>(readFloat32(p, order))
                                          : readFloat64(p, order);
}

}  // namespace

std::int64_t firstInteger(std::uint16_t type, std::span<const std::uint8_t> bytes, ByteOrder order) {
    return integerAt(bytes.data(), type, order);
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

    const std::size_t step = bytesPerValue(type);
    const std::uint8_t* p = bytes.data();
    switch (value.valueClass) {
        case ValueClass::integer:
            value.integers.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i, p += step) value.integers.push_back(integerAt(p, type, order));
            break;
        case ValueClass::rational:
            value.rationals.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i, p += step) value.rationals.push_back(rationalAt(p, type, order));
            break;
        case ValueClass::floatingPoint:
            value.floats.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i, p += step) value.floats.push_back(floatAt(p, type, order));
            break;
        case ValueClass::text:
        case ValueClass::undefined:
            break;
    }
    return value;
}

}  // namespace photocap::metadata
