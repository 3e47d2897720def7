// The shooting time text in several local zones, set through TZ.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "metadata/shooting_time_text.hpp"

namespace photocap::testing {
namespace {

using metadata::ShootingTime;

// Sets TZ for one test and puts the previous value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // The old value is copied into a string before setenv runs, since the pointer getenv
        // returns may no longer hold it once the environment changes.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
    }
    ~ZoneScope() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
    }

private:
    // Empty when TZ was not set at construction, and the destructor then removes the variable
    // instead of writing a value.
    std::optional<std::string> previous_;
};

TEST(ShootingTimeTextInZones, OffsetAndAbbreviationOfThePeriodInForce) {
    // A POSIX zone string counts its offset westwards, so "<+0330>-3:30" lies east of UTC and must
    // read +0330. The Berlin rows for May and January show that the offset belongs to the given
    // date and not to the day of the test run.
    const struct {
        const char* zone;
        ShootingTime time;
        std::string_view text;
    } cases[] = {
        {"Europe/Berlin", {2021, 5, 22, 14, 3, 11, 0}, "2021-05-22 14:03:11 +0200 CEST"},
        {"Europe/Berlin", {2021, 1, 22, 14, 3, 11, 0}, "2021-01-22 14:03:11 +0100 CET"},
        {"Europe/Berlin", {2021, 5, 22, 14, 3, 11, 500000000}, "2021-05-22 14:03:11.5 +0200 CEST"},
        {"UTC", {2021, 5, 22, 14, 3, 11, 0}, "2021-05-22 14:03:11 +0000 UTC"},
        {"America/New_York", {2021, 7, 4, 9, 0, 0, 0}, "2021-07-04 09:00:00 -0400 EDT"},
        {"Asia/Kolkata", {2021, 7, 4, 9, 0, 0, 0}, "2021-07-04 09:00:00 +0530 IST"},
        // The zone's abbreviation is itself numeric here.
        {"<+0330>-3:30", {2021, 5, 22, 14, 3, 11, 0}, "2021-05-22 14:03:11 +0330 +0330"},
        {"<-0230>2:30", {2021, 5, 22, 14, 3, 11, 0}, "2021-05-22 14:03:11 -0230 -0230"},
    };
    for (const auto& c : cases) {
        ZoneScope zone(c.zone);
        EXPECT_EQ(metadata::shootingTimeText(c.time), c.text) << c.zone;
    }
}

TEST(ShootingTimeTextInZones, FractionAndPadding) {
    ZoneScope zone("UTC");
    // The fraction is the nine-digit nanosecond count without its trailing zeros: 120 is 000000120
    // and shows as .00000012, while 0 drops the point as well. Year 5 is padded to 0005.
    const struct {
        ShootingTime time;
        std::string_view text;
    } cases[] = {
        {{2021, 5, 22, 14, 3, 11, 0}, "2021-05-22 14:03:11 +0000 UTC"},
        {{2021, 5, 22, 14, 3, 11, 100000000}, "2021-05-22 14:03:11.1 +0000 UTC"},
        {{2021, 5, 22, 14, 3, 11, 120}, "2021-05-22 14:03:11.00000012 +0000 UTC"},
        {{2021, 5, 22, 14, 3, 11, 123456789}, "2021-05-22 14:03:11.123456789 +0000 UTC"},
        {{2021, 5, 22, 14, 3, 11, 1}, "2021-05-22 14:03:11.000000001 +0000 UTC"},
        {{5, 1, 2, 3, 4, 5, 0}, "0005-01-02 03:04:05 +0000 UTC"},
    };
    for (const auto& c : cases) EXPECT_EQ(metadata::shootingTimeText(c.time), c.text);
}

}  // namespace
}  // namespace photocap::testing
