#pragma once
// The machine's local time zone: the C library's zone database on POSIX (TZ honoured), the
// system's time-zone settings on Windows. It is set up once, by loadLocalZone() or at its first
// use, and only read afterwards.

#include <string>

namespace photocap::platform {

struct CivilTime {
    int year = 0;  // 0 to 9999
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct ZoneOffset {
    int offsetMinutes = 0;     // east of UTC
    std::string abbreviation;  // may be empty when the zone names no abbreviation
};

// Reads the zone's rules now. The run does so before it opens any photo: a zone file that cannot
// be opened later, with the file handles used up, would leave UTC in its place without a word.
void loadLocalZone();

// The UTC offset and the abbreviation in force at this wall-clock time in the local zone.
// Where no zone can be had, UTC with "UTC".
ZoneOffset zoneAt(const CivilTime& wallClock);

// The current wall-clock time in the local zone, to the second.
CivilTime localNow();

}  // namespace photocap::platform
