#pragma once
// The shooting time of a photo: its stored date and time text read as wall-clock time in the
// machine's local zone. No offset or zone field of the photo is read.

#include <cstdint>
#include <string_view>

#include "error.hpp"
#include "metadata/exif_record.hpp"

namespace photocap::metadata {

struct ShootingTime {
    int year, month, day, hour, minute, second;  // year 0 to 9999
    std::uint32_t nanoseconds;                   // 0 unless the text has a fraction
};

// From "DateTimeOriginal", or only where that is absent from "DateTime"; it must be ASCII.
Result<ShootingTime> shootingTime(const ExifRecord& record);

// Matches the whole text against "YYYY:MM:DD hh:mm:ss" with an optional fraction of a second.
Result<ShootingTime> parseShootingTime(std::string_view text);

}  // namespace photocap::metadata
