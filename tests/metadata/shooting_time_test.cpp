// The stored date and time text: what it accepts, each way it is refused, and which field it is
// taken from.

#include <gtest/gtest.h>

#include "support/exif_checks.hpp"
#include "metadata/shooting_time.hpp"

namespace photocap::metadata {

// Found by argument-dependent lookup from the assertions below.
static bool operator==(const ShootingTime& a, const ShootingTime& b) {
    // Nanoseconds count as well, so a wrongly handled fraction fails even when the seconds agree.
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.nanoseconds == b.nanoseconds;
}

// Nanoseconds are printed as a plain number without leading zeros: half a second shows as
// .500000000, but 5 nanoseconds as .5.
[[maybe_unused]] static void PrintTo(const ShootingTime& t, std::ostream* os) {
    *os << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":" << t.second << "."
        << t.nanoseconds;
}

}  // namespace photocap::metadata

namespace photocap::testing {
namespace {

using namespace std::literals;
using metadata::ShootingTime;

TEST(ShootingTimeText, AcceptedForms) {
    // Looseness is limited to a few places: more than one space before the hour, a one-digit hour
    // and a fraction after the seconds. The fraction counts as if filled with zeros to nine
    // digits, so .5 is 500000000 nanoseconds. 2000 is a leap year, as a multiple of 400, and year
    // 0 is valid.
    const struct {
        std::string_view text;
        ShootingTime time;
    } cases[] = {
        {"2021:05:22 14:03:11", {2021, 5, 22, 14, 3, 11, 0}},
        {"2021:05:22  14:03:11", {2021, 5, 22, 14, 3, 11, 0}},
        {"2021:05:22 4:03:11", {2021, 5, 22, 4, 3, 11, 0}},
        {"2020:02:29 00:00:00", {2020, 2, 29, 0, 0, 0, 0}},
        {"2000:02:29 23:59:59", {2000, 2, 29, 23, 59, 59, 0}},
        {"0000:01:01 00:00:00", {0, 1, 1, 0, 0, 0, 0}},
        {"9999:12:31 23:59:59", {9999, 12, 31, 23, 59, 59, 0}},
        {"2021:05:22 14:03:11.5", {2021, 5, 22, 14, 3, 11, 500000000}},
        {"2021:05:22 14:03:11.000", {2021, 5, 22, 14, 3, 11, 0}},
        {"2021:05:22 14:03:11.123456789", {2021, 5, 22, 14, 3, 11, 123456789}},
        // Digits beyond the ninth are below a nanosecond and are dropped, never rounded up.
        {"2021:05:22 14:03:11.9999999999", {2021, 5, 22, 14, 3, 11, 999999999}},
    };
    for (const auto& c : cases) {
        const auto time = metadata::parseShootingTime(c.text);
        ASSERT_TRUE(time.has_value()) << c.text << ": " << time.error().text;
        EXPECT_EQ(*time, c.time) << c.text;
    }
}

// The refusals come in three kinds. A mismatch with the pattern names the unread rest and the
// pattern element expected there; a value outside its range names only the part; and whatever is
// left behind a complete time is given as extra text. The input is put in unescaped, so a tab
// shows as a tab.
TEST(ShootingTimeText, RefusedForms) {
    const struct {
        // Month behaves differently from the day: "2021:5:22" and "2021:" are out of range, while
        // a one-digit day fails to parse as DD. An hour takes at most two digits, so 143 leaves
        // "3:03:11" where the colon should be. Second 60 is refused, with or without a fraction.
        std::string_view text;
        std::string_view failure;
    } cases[] = {
        {"0000:00:00 00:00:00", R"(parsing time "0000:00:00 00:00:00": month out of range)"},
        {"2021:13:01 00:00:00", R"(parsing time "2021:13:01 00:00:00": month out of range)"},
        {"2021:5:22 14:03:11", R"(parsing time "2021:5:22 14:03:11": month out of range)"},
        {"2021:", R"(parsing time "2021:": month out of range)"},
        {"2021:02:29 14:03:11", R"(parsing time "2021:02:29 14:03:11": day out of range)"},
        {"1900:02:29 14:03:11", R"(parsing time "1900:02:29 14:03:11": day out of range)"},
        {"2021:04:31 14:03:11", R"(parsing time "2021:04:31 14:03:11": day out of range)"},
        {"2021:04:00 14:03:11", R"(parsing time "2021:04:00 14:03:11": day out of range)"},
        {"2021:05:22 24:00:00", R"(parsing time "2021:05:22 24:00:00": hour out of range)"},
        {"2021:05:22 14:60:00", R"(parsing time "2021:05:22 14:60:00": minute out of range)"},
        {"2021:05:22 14:03:60", R"(parsing time "2021:05:22 14:03:60": second out of range)"},
        {"2021:05:22 14:03:60.5", R"(parsing time "2021:05:22 14:03:60.5": second out of range)"},
        {"2021:05:22 14:03:11 ", R"(parsing time "2021:05:22 14:03:11 ": extra text:  )"},
        {"2021:05:22 14:03:11Z", R"(parsing time "2021:05:22 14:03:11Z": extra text: Z)"},
        {"2021:05:22 14:03:11.", R"(parsing time "2021:05:22 14:03:11.": extra text: .)"},
        {"2021:05:22 14:03:11.5x", R"(parsing time "2021:05:22 14:03:11.5x": extra text: x)"},
        {"", R"(parsing time "" as "YYYY:MM:DD hh:mm:ss": cannot parse "" as "YYYY")"},
        {" 2021:05:22 14:03:11",
         R"(parsing time " 2021:05:22 14:03:11" as "YYYY:MM:DD hh:mm:ss": cannot parse " 2021:05:22 14:03:11" as "YYYY")"},
        {"21:05:22 14:03:11",
         R"(parsing time "21:05:22 14:03:11" as "YYYY:MM:DD hh:mm:ss": cannot parse "21:05:22 14:03:11" as "YYYY")"},
        {"2021-05-22 14:03:11",
         R"(parsing time "2021-05-22 14:03:11" as "YYYY:MM:DD hh:mm:ss": cannot parse "-05-22 14:03:11" as ":")"},
        {"2021:05:2 14:03:11",
         R"(parsing time "2021:05:2 14:03:11" as "YYYY:MM:DD hh:mm:ss": cannot parse "2 14:03:11" as "DD")"},
        {"2021:05:2214:03:11",
         R"(parsing time "2021:05:2214:03:11" as "YYYY:MM:DD hh:mm:ss": cannot parse "14:03:11" as " ")"},
        {"2021:05:22\t14:03:11",
         "parsing time \"2021:05:22\t14:03:11\" as \"YYYY:MM:DD hh:mm:ss\": cannot parse \"\t14:03:11\" as \" \""},
        {"2021:05:22 :03:11",
         R"(parsing time "2021:05:22 :03:11" as "YYYY:MM:DD hh:mm:ss": cannot parse ":03:11" as "hh")"},
        {"2021:05:22 143:03:11",
         R"(parsing time "2021:05:22 143:03:11" as "YYYY:MM:DD hh:mm:ss": cannot parse "3:03:11" as ":")"},
        {"2021:05:22 14:3:11",
         R"(parsing time "2021:05:22 14:3:11" as "YYYY:MM:DD hh:mm:ss": cannot parse "3:11" as "mm")"},
        {"2021:05:22 14:03",
         R"(parsing time "2021:05:22 14:03" as "YYYY:MM:DD hh:mm:ss": cannot parse "" as ":")"},
        {"2021:05:22 14:03:1",
         R"(parsing time "2021:05:22 14:03:1" as "YYYY:MM:DD hh:mm:ss": cannot parse "1" as "ss")"},
    };
    for (const auto& c : cases) EXPECT_EQ(failureText(metadata::parseShootingTime(c.text)), c.failure) << c.text;
}

// Takes a test's directories through the whole path: build, decode, then pick and parse the time.
// A decoding failure is returned with its own text, so callers see the first step that failed.
Result<ShootingTime> shootingTimeOf(const TiffBuilder& tiff) {
    auto record = decodeBytes(tiff.build());
    if (!record) return std::unexpected(record.error());
    return metadata::shootingTime(*record);
}

TEST(ShootingTimeField, DateTimeOriginalFirstThenDateTime) {
    TiffBuilder both;
    // The two years differ, so the year alone shows which field was used.
    both.ifd0().ascii(tiffTag::dateTime, "2001:01:01 01:01:01");
    both.exif().ascii(tiffTag::dateTimeOriginal, "2021:05:22 14:03:11");
    EXPECT_EQ(shootingTimeOf(both)->year, 2021);

    TiffBuilder onlyDateTime;
    onlyDateTime.ifd0().ascii(tiffTag::dateTime, "2001:01:01 01:01:01");
    EXPECT_EQ(shootingTimeOf(onlyDateTime)->year, 2001);

    // Trailing zero bytes are not part of the text, however many there are.
    TiffBuilder padded;
    // Count 22 is 19 characters of text and three zero bytes. A zero left in place would be
    // refused as extra text behind the seconds.
    padded.ifd0().entry(tiffTag::dateTime, tiffType::ascii, 22, bytesOf("2001:01:01 01:01:01\0\0\0"sv));
    EXPECT_EQ(shootingTimeOf(padded)->second, 1);
}

TEST(ShootingTimeField, Failures) {
    struct Case {
        const char* name;
        void (*shape)(TiffBuilder&);
        std::string_view text;
    };
    // One failure text serves both fields, so it does not tell which had the wrong type.
    const Case cases[] = {
        {"neither field", [](TiffBuilder&) {}, R"(exif: tag "DateTime" is not present)"},
        {"DateTime only in IFD1", [](TiffBuilder& t) { t.ifd1().ascii(tiffTag::dateTime, "2001:01:01 01:01:01"); },
         R"(exif: tag "DateTime" is not present)"},
        {"DateTimeOriginal UNDEFINED",
         [](TiffBuilder& t) {
             // This DateTime is sound, yet it is not used: once DateTimeOriginal is present it
             // decides alone, and its readable text does not help because the field type is
             // UNDEFINED.
             t.ifd0().ascii(tiffTag::dateTime, "2001:01:01 01:01:01");
             t.exif().entry(tiffTag::dateTimeOriginal, tiffType::undefined, 20, bytesOf("2021:05:22 14:03:11\0"sv));
         },
         "DateTime[Original] not in string format"},
        {"DateTime SHORT", [](TiffBuilder& t) { t.ifd0().shorts(tiffTag::dateTime, {2021}); },
         "DateTime[Original] not in string format"},
        {"DateTimeOriginal out of range",
         [](TiffBuilder& t) {
             // No fallback here either: the sound DateTime is ignored when the chosen text fails
             // to parse.
             t.ifd0().ascii(tiffTag::dateTime, "2001:01:01 01:01:01");
             t.exif().ascii(tiffTag::dateTimeOriginal, "0000:00:00 00:00:00");
         },
         R"(parsing time "0000:00:00 00:00:00": month out of range)"},
        // Only trailing zero bytes go: an inner one and what follows it stay in the text.
        {"inner zero byte",
         [](TiffBuilder& t) {
             // 22 bytes: 19 of time, a zero, x and a last zero. Only the last goes, so the zero
             // and x are reported as extra. The expected text needs its sv suffix to hold the
             // zero.
             t.exif().entry(tiffTag::dateTimeOriginal, tiffType::ascii, 22, bytesOf("2021:05:22 14:03:11\0x\0"sv));
         },
         "parsing time \"2021:05:22 14:03:11\0x\": extra text: \0x"sv},
    };
    for (const auto& c : cases) {
        TiffBuilder tiff;
        // Gives IFD0 at least one entry in all cases, so the record decodes even when shape adds
        // nothing, and the failure comes from looking for the time.
        tiff.ifd0().ascii(tiffTag::make, "ACME");
        c.shape(tiff);
        EXPECT_EQ(failureText(shootingTimeOf(tiff)), c.text) << c.name;
    }
}

}  // namespace
}  // namespace photocap::testing
