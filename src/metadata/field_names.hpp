#pragma once
// The field name of a directory entry, from its tag id and the directory that holds it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace photocap::metadata {

enum class DirectoryKind { ifd0, ifd1, exif, gps, interoperability };

// Nothing when the directory's table has no name for the id: such an entry is dropped.
std::optional<std::string_view> fieldName(DirectoryKind directory, std::uint16_t tagId);

namespace fieldNames {
inline constexpr std::string_view exifPointer = "ExifIFDPointer";
inline constexpr std::string_view gpsPointer = "GPSInfoIFDPointer";
inline constexpr std::string_view interoperabilityPointer = "InteroperabilityIFDPointer";
inline constexpr std::string_view dateTimeOriginal = "DateTimeOriginal";
inline constexpr std::string_view dateTime = "DateTime";
}  // namespace fieldNames

}  // namespace photocap::metadata
