// The Windows zone rules with made-up and real zone settings: which period is in force at a
// wall-clock time and at a UTC instant, in either hemisphere, for any year.

#include <gtest/gtest.h>

#include <array>

#include "platform/windows/zone_rules.hpp"

namespace photocap::platform {
namespace {

// A zone with daylight saving time one hour ahead of its standard time, as Windows describes it.
ZoneRules withDaylightSaving(int bias, ChangeRule toDaylight, ChangeRule toStandard, const char* standard,
                             const char* daylight) {
    ZoneRules zone;
    zone.bias = bias;
    zone.daylightBias = -60;
    zone.toDaylight = toDaylight;
    zone.toStandard = toStandard;
    zone.standardAbbreviation = standard;
    zone.daylightAbbreviation = daylight;
    return zone;
}

// Pacific Standard Time as Windows has it today: second Sunday of March 02:00, first Sunday of
// November 02:00.
ZoneRules pacific() {
    return withDaylightSaving(480, {.month = 3, .weekday = 0, .occurrence = 2, .hour = 2},
                              {.month = 11, .weekday = 0, .occurrence = 1, .hour = 2}, "PST", "PDT");
}

// AUS Eastern Standard Time: daylight saving from the first Sunday of October 02:00 to the first
// Sunday of April 03:00.
ZoneRules sydney() {
    return withDaylightSaving(-600, {.month = 10, .weekday = 0, .occurrence = 1, .hour = 2},
                              {.month = 4, .weekday = 0, .occurrence = 1, .hour = 3}, "AEST", "AEDT");
}

// W. Europe Standard Time: last Sunday of March 02:00 to last Sunday of October 03:00.
ZoneRules berlin() {
    return withDaylightSaving(-60, {.month = 3, .weekday = 0, .occurrence = 5, .hour = 2},
                              {.month = 10, .weekday = 0, .occurrence = 5, .hour = 3}, "CET", "CEST");
}

TEST(ZoneRules, PeriodInForceAtAWallClockTime) {
    struct Case {
        const char* what;
        ZoneRules zone;
        CivilTime when;
        int offset;
        const char* abbreviation;
    };
    const Case cases[] = {
        // Today's US rule applied to 2005, when daylight saving began only on 3 April.
        {"rule of today in 2005", pacific(), {2005, 3, 20, 12, 0, 0}, -420, "PDT"},
        {"before the second Sunday", pacific(), {2005, 3, 12, 12, 0, 0}, -480, "PST"},
        {"summer", pacific(), {2021, 7, 1, 0, 0, 0}, -420, "PDT"},
        {"last second of standard time", pacific(), {2021, 3, 14, 1, 59, 59}, -480, "PST"},
        {"skipped hour", pacific(), {2021, 3, 14, 2, 30, 0}, -420, "PDT"},
        {"repeated hour", pacific(), {2021, 11, 7, 1, 30, 0}, -420, "PDT"},
        {"after the change back", pacific(), {2021, 11, 7, 2, 0, 0}, -480, "PST"},
        {"far future", pacific(), {2999, 12, 31, 23, 59, 59}, -480, "PST"},
        {"southern summer", sydney(), {2021, 1, 15, 12, 0, 0}, 660, "AEDT"},
        {"southern winter", sydney(), {2021, 6, 15, 12, 0, 0}, 600, "AEST"},
        {"southern change back, daylight reckoning", sydney(), {2021, 4, 4, 2, 59, 59}, 660, "AEDT"},
        {"southern change back", sydney(), {2021, 4, 4, 3, 0, 0}, 600, "AEST"},
        {"southern change to daylight", sydney(), {2021, 10, 3, 2, 0, 0}, 660, "AEDT"},
    };
    for (const auto& c : cases) {
        const ZoneOffset zone = zoneOffsetAt(c.zone, c.when);
        EXPECT_EQ(zone.offsetMinutes, c.offset) << c.what;
        EXPECT_EQ(zone.abbreviation, c.abbreviation) << c.what;
    }
}

TEST(ZoneRules, OnePeriodWhenTheStandardDateHasNoMonth) {
    ZoneRules tokyo;
    tokyo.bias = -540;
    tokyo.standardAbbreviation = "JST";
    tokyo.daylightAbbreviation = "JDT";
    // A daylight date without a standard date does not make a second period.
    tokyo.toDaylight = {.month = 5, .weekday = 0, .occurrence = 1, .hour = 2};
    tokyo.daylightBias = -60;
    for (const CivilTime when : {CivilTime{1950, 7, 1, 0, 0, 0}, CivilTime{2021, 1, 1, 0, 0, 0}}) {
        const ZoneOffset zone = zoneOffsetAt(tokyo, when);
        EXPECT_EQ(zone.offsetMinutes, 540);
        EXPECT_EQ(zone.abbreviation, "JST");
    }
    // The standard bias is not part of a one-period zone.
    ZoneRules india;
    india.bias = -330;
    india.standardBias = 30;
    india.standardAbbreviation = "IST";
    EXPECT_EQ(zoneOffsetAt(india, {2021, 1, 1, 0, 0, 0}).offsetMinutes, 330);
}

TEST(ZoneRules, OccurrenceFiveIsTheLastWeekdayOfTheMonth) {
    // Last Sunday of March: 2021 has four Sundays after the 1st's week, 2020 five.
    const ChangeRule lastSunday{.month = 3, .weekday = 0, .occurrence = 5, .hour = 2};
    EXPECT_EQ(changeDay(lastSunday, 2021), 28);
    EXPECT_EQ(changeDay(lastSunday, 2020), 29);
    EXPECT_EQ(changeDay(lastSunday, 2015), 29);
    // February of a leap year has a fifth Saturday only then.
    const ChangeRule lastSaturday{.month = 2, .weekday = 6, .occurrence = 5};
    EXPECT_EQ(changeDay(lastSaturday, 2020), 29);
    EXPECT_EQ(changeDay(lastSaturday, 2021), 27);
    const ChangeRule firstMonday{.month = 1, .weekday = 1, .occurrence = 1};
    EXPECT_EQ(changeDay(firstMonday, 2024), 1);
    EXPECT_EQ(changeDay(firstMonday, 2023), 2);
}

TEST(ZoneRules, AChangeAtTheLastMillisecondOfADayHappensAtMidnight) {
    // Several Windows zones end daylight saving at 23:59:59.999.
    ZoneRules zone = pacific();
    zone.toStandard = {.month = 11, .weekday = 0, .occurrence = 1, .hour = 23, .minute = 59, .second = 59,
                       .milliseconds = 999};
    EXPECT_EQ(zoneOffsetAt(zone, {2021, 11, 7, 23, 59, 59}).abbreviation, "PDT");
    EXPECT_EQ(zoneOffsetAt(zone, {2021, 11, 8, 0, 0, 0}).abbreviation, "PST");
    // 23:59:59.999 PDT is 06:59:59.999 UTC the next day.
    EXPECT_EQ(zoneOffsetAtInstant(zone, {2021, 11, 8, 6, 59, 59}).abbreviation, "PDT");
    EXPECT_EQ(zoneOffsetAtInstant(zone, {2021, 11, 8, 7, 0, 0}).abbreviation, "PST");
}

ZoneRules tokyo() {
    ZoneRules zone;
    zone.bias = -540;
    zone.standardAbbreviation = "JST";
    zone.daylightAbbreviation = "JDT";
    return zone;
}

std::array<int, 6> fieldsOf(const CivilTime& t) { return {t.year, t.month, t.day, t.hour, t.minute, t.second}; }

TEST(ZoneRules, UtcInstantsBecomeTheWallClockOfThePeriodTheyLieIn) {
    // Around both changes of 2021: the hour before the change to daylight time (whose wall-clock
    // times, shifted by the daylight offset, land in the skipped hour), the change itself, and
    // the repeated hour of the change back, once in each period.
    struct Case {
        const char* what;
        ZoneRules zone;
        CivilTime utc;
        CivilTime local;
        const char* abbreviation;
    };
    const Case cases[] = {
        {"Berlin, hour before spring", berlin(), {2021, 3, 28, 0, 30, 0}, {2021, 3, 28, 1, 30, 0}, "CET"},
        {"Berlin, last second of winter", berlin(), {2021, 3, 28, 0, 59, 59}, {2021, 3, 28, 1, 59, 59}, "CET"},
        {"Berlin, first second of summer", berlin(), {2021, 3, 28, 1, 0, 0}, {2021, 3, 28, 3, 0, 0}, "CEST"},
        {"Berlin, summer", berlin(), {2021, 7, 1, 12, 0, 0}, {2021, 7, 1, 14, 0, 0}, "CEST"},
        {"Berlin, repeated hour in summer", berlin(), {2021, 10, 31, 0, 30, 0}, {2021, 10, 31, 2, 30, 0}, "CEST"},
        {"Berlin, last second of summer", berlin(), {2021, 10, 31, 0, 59, 59}, {2021, 10, 31, 2, 59, 59}, "CEST"},
        {"Berlin, first second of winter", berlin(), {2021, 10, 31, 1, 0, 0}, {2021, 10, 31, 2, 0, 0}, "CET"},
        {"Berlin, repeated hour in winter", berlin(), {2021, 10, 31, 1, 30, 0}, {2021, 10, 31, 2, 30, 0}, "CET"},
        {"Los Angeles, hour before spring", pacific(), {2021, 3, 14, 9, 30, 0}, {2021, 3, 14, 1, 30, 0}, "PST"},
        {"Los Angeles, first second of summer", pacific(), {2021, 3, 14, 10, 0, 0}, {2021, 3, 14, 3, 0, 0}, "PDT"},
        {"Los Angeles, repeated hour in summer", pacific(), {2021, 11, 7, 8, 30, 0}, {2021, 11, 7, 1, 30, 0}, "PDT"},
        {"Los Angeles, repeated hour in winter", pacific(), {2021, 11, 7, 9, 30, 0}, {2021, 11, 7, 1, 30, 0}, "PST"},
        {"Los Angeles, new year", pacific(), {2021, 1, 1, 7, 59, 59}, {2020, 12, 31, 23, 59, 59}, "PST"},
        {"Sydney, hour before spring", sydney(), {2021, 10, 2, 15, 30, 0}, {2021, 10, 3, 1, 30, 0}, "AEST"},
        {"Sydney, last second of winter", sydney(), {2021, 10, 2, 15, 59, 59}, {2021, 10, 3, 1, 59, 59}, "AEST"},
        {"Sydney, first second of summer", sydney(), {2021, 10, 2, 16, 0, 0}, {2021, 10, 3, 3, 0, 0}, "AEDT"},
        {"Sydney, repeated hour in summer", sydney(), {2021, 4, 3, 15, 30, 0}, {2021, 4, 4, 2, 30, 0}, "AEDT"},
        {"Sydney, first second of winter", sydney(), {2021, 4, 3, 16, 0, 0}, {2021, 4, 4, 2, 0, 0}, "AEST"},
        {"Sydney, repeated hour in winter", sydney(), {2021, 4, 3, 16, 30, 0}, {2021, 4, 4, 2, 30, 0}, "AEST"},
        // A summer that began in the year before the instant's, and one whose new year comes first
        // on the wall clock.
        {"Sydney, January", sydney(), {2021, 1, 1, 0, 0, 0}, {2021, 1, 1, 11, 0, 0}, "AEDT"},
        {"Sydney, new year", sydney(), {2021, 12, 31, 13, 0, 0}, {2022, 1, 1, 0, 0, 0}, "AEDT"},
        {"Tokyo, Berlin's spring change", tokyo(), {2021, 3, 28, 0, 30, 0}, {2021, 3, 28, 9, 30, 0}, "JST"},
        {"Tokyo, new year", tokyo(), {2021, 12, 31, 15, 0, 0}, {2022, 1, 1, 0, 0, 0}, "JST"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldsOf(wallClockOf(c.zone, c.utc)), fieldsOf(c.local)) << c.what;
        EXPECT_EQ(zoneOffsetAtInstant(c.zone, c.utc).abbreviation, c.abbreviation) << c.what;
    }
}

TEST(ZoneRules, InstantsOfZonesWithOnePeriod) {
    // A daylight date without a standard date, and rules Windows cannot hold, make no daylight
    // period at any instant, as for wall-clock times.
    ZoneRules tokyoWithDaylightDate = tokyo();
    tokyoWithDaylightDate.toDaylight = {.month = 5, .weekday = 0, .occurrence = 1, .hour = 2};
    tokyoWithDaylightDate.daylightBias = -60;
    ZoneRules badOccurrence = berlin();
    badOccurrence.toDaylight.occurrence = 6;
    const struct {
        ZoneRules zone;
        int offset;
        const char* abbreviation;
    } cases[] = {{tokyoWithDaylightDate, 540, "JST"}, {badOccurrence, 60, "CET"}};
    for (const auto& c : cases) {
        for (const CivilTime utc : {CivilTime{2021, 1, 15, 12, 0, 0}, CivilTime{2021, 7, 15, 12, 0, 0}}) {
            const ZoneOffset zone = zoneOffsetAtInstant(c.zone, utc);
            EXPECT_EQ(zone.offsetMinutes, c.offset) << c.abbreviation;
            EXPECT_EQ(zone.abbreviation, c.abbreviation);
        }
    }
}

}  // namespace
}  // namespace photocap::platform
