#include "platform/windows/zone_rules.hpp"

#include <cstdint>
#include <limits>
#include <optional>

namespace photocap::platform {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilTime civilFromMilliseconds(std::int64_t ms) {
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    if (rest < 0) rest += 86400000, --days;
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
    const int seconds = static_cast<int>(rest / 1000);
    return {year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60};
}

std::int64_t millisecondsOf(const CivilTime& t) {
    return ((daysFromCivil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000;
}

int daysInMonth(int year, int month) {
    return static_cast<int>(daysFromCivil(year + (month == 12), month == 12 ? 1 : month + 1, 1) -
                            daysFromCivil(year, month, 1));
}

std::int64_t changeInstant(const ChangeRule& rule, int year) {
    const std::int64_t day = daysFromCivil(year, rule.month, changeDay(rule, year));
    return ((day * 24 + rule.hour) * 60 + rule.minute) * 60000 + rule.second * 1000 + rule.milliseconds;
}

std::int64_t offsetMilliseconds(const ZoneOffset& offset) { return std::int64_t{offset.offsetMinutes} * 60000; }

bool validRule(const ChangeRule& rule) {
    return rule.month >= 1 && rule.month <= 12 && rule.weekday >= 0 && rule.weekday <= 6 && rule.occurrence >= 1 &&
           rule.occurrence <= 5;
}

ZoneOffset standardPeriod(const ZoneRules& zone) {
    return {-(zone.bias + zone.standardBias), zone.standardAbbreviation};
}

ZoneOffset daylightPeriod(const ZoneRules& zone) {
    return {-(zone.bias + zone.daylightBias), zone.daylightAbbreviation};
}

// The zone's period when it has only one: no standard date, or rules Windows cannot hold, which
// give no daylight period rather than a wrong one.
std::optional<ZoneOffset> onlyPeriod(const ZoneRules& zone) {
    if (zone.toStandard.month == 0) return ZoneOffset{-zone.bias, zone.standardAbbreviation};
    if (!validRule(zone.toStandard) || !validRule(zone.toDaylight)) return standardPeriod(zone);
    return std::nullopt;
}

}  // namespace

int changeDay(const ChangeRule& rule, int year) {
    // 1970-01-01 was a Thursday (weekday 4).
    const std::int64_t first = daysFromCivil(year, rule.month, 1);
    const int firstWeekday = static_cast<int>(((first + 4) % 7 + 7) % 7);
    int day = 1 + (rule.weekday - firstWeekday + 7) % 7 + (rule.occurrence - 1) * 7;
    while (day > daysInMonth(year, rule.month)) day -= 7;
    return day;
}

ZoneOffset zoneOffsetAt(const ZoneRules& zone, const CivilTime& wallClock) {
    if (auto only = onlyPeriod(zone)) return *only;
    // Both changes are compared in wall-clock time: the change to daylight time at its standard
    // time, the change back at its daylight time, as each rule states.
    const std::int64_t t = millisecondsOf(wallClock);
    const std::int64_t toDaylight = changeInstant(zone.toDaylight, wallClock.year);
    const std::int64_t toStandard = changeInstant(zone.toStandard, wallClock.year);
    const bool inDaylight = toDaylight < toStandard ? t >= toDaylight && t < toStandard
                                                    : !(t >= toStandard && t < toDaylight);
    return inDaylight ? daylightPeriod(zone) : standardPeriod(zone);
}

ZoneOffset zoneOffsetAtInstant(const ZoneRules& zone, const CivilTime& utc) {
    if (auto only = onlyPeriod(zone)) return *only;
    const ZoneOffset standard = standardPeriod(zone), daylight = daylightPeriod(zone);
    // An instant, unlike a wall-clock time in the hours a change skips or repeats, lies in one
    // period: the one the latest change at or before it began. Each change, taken as a UTC
    // instant, is its local time less the offset of the period it ends. The years around the
    // instant's own are searched too: a southern summer begins in the year before.
    const std::int64_t t = millisecondsOf(utc);
    std::int64_t latest = std::numeric_limits<std::int64_t>::min();
    bool inDaylight = false;
    for (int year = utc.year - 1; year <= utc.year + 1; ++year) {
        const std::int64_t toDaylight = changeInstant(zone.toDaylight, year) - offsetMilliseconds(standard);
        const std::int64_t toStandard = changeInstant(zone.toStandard, year) - offsetMilliseconds(daylight);
        if (toDaylight <= t && toDaylight > latest) latest = toDaylight, inDaylight = true;
        if (toStandard <= t && toStandard > latest) latest = toStandard, inDaylight = false;
    }
    return inDaylight ? daylight : standard;
}

CivilTime wallClockOf(const ZoneRules& zone, const CivilTime& utc) {
    return civilFromMilliseconds(millisecondsOf(utc) + offsetMilliseconds(zoneOffsetAtInstant(zone, utc)));
}

}  // namespace photocap::platform
