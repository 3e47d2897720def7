// Matches fuzzed text as a stored date and time. Whatever it accepts must be a real calendar
// date and time of day, and must read back the same from its own canonical form.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "metadata/shooting_time.hpp"
#include "metadata/shooting_time_text.hpp"

namespace {

// 1900 is no leap year, 2000 is one, and so is year 0, which the range check below lets through.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table unchecked; the caller tests it before the
// day, and && stops there.
int daysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace metadata = photocap::metadata;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto time = metadata::parseShootingTime(text);
    if (!time) {
        // A refusal is held to a rule too: its message must open with these words.
        if (!time.error().text.starts_with("parsing time \"")) std::abort();
        return 0;
    }
    const auto& t = *time;
    const bool valid = t.year >= 0 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                       t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
                       t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.nanoseconds < 1000000000;
    if (!valid) std::abort();

    char canonical[64];
    // Exactly 29 characters once the ranges above hold. The fraction is padded to nine digits, so
    // 5000000 nanoseconds become .005000000 and not .5000000.
    std::snprintf(canonical, sizeof canonical, "%04d:%02d:%02d %02d:%02d:%02d.%09u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, static_cast<unsigned>(t.nanoseconds));
    // A second parse that fails is as much a finding as one that differs in a field.
    auto again = metadata::parseShootingTime(canonical);
    if (!again || again->year != t.year || again->month != t.month || again->day != t.day ||
        again->hour != t.hour || again->minute != t.minute || again->second != t.second ||
        again->nanoseconds != t.nanoseconds) {
        std::abort();
    }
    (void)metadata::shootingTimeText(t);
    return 0;
}
