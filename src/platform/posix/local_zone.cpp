/*
 * Looks up the local zone's offset for a wall-clock time and reads the current local time, both
 * first passing one call_once around tzset, since localtime_r need not load the zone itself.
 */
#include "platform/local_zone.hpp"

#include <ctime>
#include <mutex>

namespace photocap::platform {
namespace {

void setUpZoneOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ::tzset(); });
}

}  // namespace

void loadLocalZone() { setUpZoneOnce(); }

ZoneOffset zoneAt(const CivilTime& wallClock) {
    setUpZoneOnce();
    std::tm fields{};
    fields.tm_year = wallClock.year - 1900;
    fields.tm_mon = wallClock.month - 1;
    fields.tm_mday = wallClock.day;
    fields.tm_hour = wallClock.hour;
    fields.tm_min = wallClock.minute;
    fields.tm_sec = wallClock.second;
    fields.tm_isdst = -1;  // let the zone rules decide which period is in force then
    // -1 is also a valid result, one second before the epoch, so it counts as failure only while
    // tm_zone is still null from the zeroed fields.
    if (std::mktime(&fields) == static_cast<std::time_t>(-1) && fields.tm_zone == nullptr) {
        return {0, "UTC"};
    }
    // Seconds east of UTC become minutes: 19800 gives 330, -12600 gives -210.
    return {static_cast<int>(fields.tm_gmtoff / 60), fields.tm_zone ? fields.tm_zone : ""};
}

CivilTime localNow() {
    setUpZoneOnce();
    std::time_t now = std::time(nullptr);
    std::tm fields{};
    if (!::localtime_r(&now, &fields)) ::gmtime_r(&now, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour, fields.tm_min, fields.tm_sec};
}

}  // namespace photocap::platform
