/*
 * Answers local-time questions from one copy of the machine's zone rules, read once and shared by
 * all callers. Both directions, the offset at a wall-clock time and the wall clock for now, use
 * that same copy, so they agree with each other.
 */
#include "platform/local_zone.hpp"

#include <mutex>
#include <windows.h>

#include "platform/windows/zone_abbreviations.hpp"
#include "platform/windows/zone_rules.hpp"

namespace photocap::platform {
namespace {

// The year is not carried over: the date is a yearly rule, where month 10, weekday 0, day 5 is the
// last Sunday of October.
ChangeRule changeRuleOf(const SYSTEMTIME& date) {
    return {date.wMonth, date.wDayOfWeek, date.wDay, date.wHour, date.wMinute, date.wSecond, date.wMilliseconds};
}

// The machine's settings as they are when first asked for; a later change is not seen.
ZoneRules readMachineZone() {
    TIME_ZONE_INFORMATION info{};
    ZoneRules zone;
    if (::GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) {
        zone.standardAbbreviation = "UTC";
        return zone;
    }
    zone.bias = info.Bias;
    zone.standardBias = info.StandardBias;
    zone.daylightBias = info.DaylightBias;
    zone.toStandard = changeRuleOf(info.StandardDate);
    zone.toDaylight = changeRuleOf(info.DaylightDate);
    const auto [standard, daylight] =
        zoneAbbreviations({info.StandardName, info.DaylightName}, HKEY_LOCAL_MACHINE);
    zone.standardAbbreviation = standard;
    zone.daylightAbbreviation = daylight;
    return zone;
}

const ZoneRules& machineZone() {
    static std::once_flag once;
    static ZoneRules zone;
    // Threads arriving during the first read wait for it; afterwards the zone is only read, so the
    // reference needs no lock.
    std::call_once(once, [] { zone = readMachineZone(); });
    return zone;
}

}  // namespace

void loadLocalZone() { machineZone(); }

ZoneOffset zoneAt(const CivilTime& wallClock) { return zoneOffsetAt(machineZone(), wallClock); }

CivilTime localNow() {
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    return wallClockOf(machineZone(), {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

}  // namespace photocap::platform
