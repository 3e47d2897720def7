#pragma once
// Shorthands for decoding fixtures and reading their outcome in assertions.

#include <string>

#include "support/memory_source.hpp"
#include "metadata/decode_exif.hpp"
#include "metadata/tag_value_text.hpp"
#include "support/exif_builder.hpp"

namespace photocap::testing {

inline Result<metadata::ExifRecord> decodeBytes(Bytes bytes, std::size_t chunk = SIZE_MAX) {
    MemorySource source(std::move(bytes), chunk);
    return metadata::decodeExif(source);
}

// The failure text, or "(decoded)" so that a wrong success shows in the assertion message.
template <class T>
std::string failureText(const Result<T>& result) {
    return result ? std::string("(decoded)") : result.error().text;
}

// The display text of a field, or the lookup's failure text.
inline std::string fieldText(const Result<metadata::ExifRecord>& record, std::string_view name) {
    if (!record) return "(not decoded: " + record.error().text + ")";
    auto value = record->lookup(name);
    return value ? metadata::tagValueText(**value) : value.error().text;
}

}  // namespace photocap::testing
