#pragma once
// The local zone as Windows describes it: a bias, and for zones with daylight saving two change
// dates given as day-in-month rules. Plain data and arithmetic, so the rules can be tested with
// any zone, not just the machine's.

#include <string>

#include "platform/local_zone.hpp"

namespace photocap::platform {

// A change date: in month 1 to 12, the occurrence-th (1 to 4, or 5 for the last) weekday
// (0 = Sunday) of that month, at this local time of day.
struct ChangeRule {
    int month = 0;
    int weekday = 0;
    int occurrence = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

struct ZoneRules {
    int bias = 0;  // minutes west of UTC, as Windows counts
    int standardBias = 0;
    int daylightBias = 0;
    ChangeRule toStandard;  // the standard date: month 0 means the zone has one period
    ChangeRule toDaylight;
    std::string standardAbbreviation;
    std::string daylightAbbreviation;
};

// The period in force at this wall-clock time. Each change happens at its local time reckoned in
// the period it ends, and the rules hold for every year. A time in the hour skipped in spring
// counts as daylight time, one in the hour repeated in autumn as daylight time too.
ZoneOffset zoneOffsetAt(const ZoneRules& zone, const CivilTime& wallClock);

// The period in force at this UTC instant: daylight time from the instant of the change to it up
// to the instant of the change back, each instant being the change's local time in the period
// it ends. Unlike a wall-clock time, an instant is never ambiguous.
ZoneOffset zoneOffsetAtInstant(const ZoneRules& zone, const CivilTime& utc);

// The wall-clock time of a UTC instant in this zone.
CivilTime wallClockOf(const ZoneRules& zone, const CivilTime& utc);

// The day of a rule in a year, 1 to 31.
int changeDay(const ChangeRule& rule, int year);

}  // namespace photocap::platform
