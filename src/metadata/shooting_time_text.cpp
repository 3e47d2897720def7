/*
 * Prints the stored date and clock fields unconverted, then adds what the local zone supplies for
 * that clock reading: its offset and its abbreviation. The fraction comes straight from the time
 * and has no part in the zone lookup.
 */
#include "metadata/shooting_time_text.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/local_zone.hpp"

namespace photocap::metadata {
namespace {

// The sign is chosen apart from the magnitude, so -330 gives "-0530"; dividing the signed number
// would put a minus into both halves.
std::string offsetText(int offsetMinutes) {
    const int magnitude = std::abs(offsetMinutes);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d%02d", offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

// Padding to nine digits keeps the place value: 50000000 becomes "050000000" and then ".05".
std::string fractionText(std::uint32_t nanoseconds) {
    if (nanoseconds == 0) return {};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09u", static_cast<unsigned>(nanoseconds));
    std::string text = ".";
    text.append(digits);
    while (text.back() == '0') text.pop_back();
    return text;
}

}  // namespace

std::string shootingTimeText(const ShootingTime& time) {
    char clock[96];
    std::snprintf(clock, sizeof clock, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    const platform::ZoneOffset zone =
        platform::zoneAt({time.year, time.month, time.day, time.hour, time.minute, time.second});
    const std::string offset = offsetText(zone.offsetMinutes);

    std::string text = clock;
    text.append(fractionText(time.nanoseconds)).append(" ").append(offset).append(" ");
    text.append(zone.abbreviation.empty() ? offset : zone.abbreviation);
    return text;
}

}  // namespace photocap::metadata
