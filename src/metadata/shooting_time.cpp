#include "metadata/shooting_time.hpp"

#include <optional>
#include <string>

#include "metadata/field_names.hpp"
#include "metadata/metadata_errors.hpp"

namespace photocap::metadata {
namespace {

// The notation of the failure texts: Y, M, D for date digits, h, m, s for time digits.
constexpr std::string_view expectedPattern = "YYYY:MM:DD hh:mm:ss";
constexpr int maxFractionDigits = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Walks the text from left to right; the first mismatch or out-of-range number decides the
// failure text.
class TimeTextMatcher {
public:
    explicit TimeTextMatcher(std::string_view text) : text_(text), rest_(text) {}

    Result<ShootingTime> match() {
        ShootingTime time{};
        auto year = digits(4, "YYYY");
        if (!year) return std::unexpected(year.error());
        time.year = *year;
        if (auto colon = literal(':'); !colon) return std::unexpected(colon.error());
        // A month that is not two digits is reported as out of range, like 00 or 13.
        auto month = exactDigits(2);
        if (!month || *month < 1 || *month > 12) return outOfRange("month");
        time.month = *month;
        if (auto colon = literal(':'); !colon) return std::unexpected(colon.error());
        auto day = digits(2, "DD");
        if (!day) return std::unexpected(day.error());
        if (*day < 1 || *day > daysInMonth(time.year, time.month)) return outOfRange("day");
        time.day = *day;
        if (auto spaces = oneOrMoreSpaces(); !spaces) return std::unexpected(spaces.error());

        auto hour = hourDigits();
        if (!hour) return std::unexpected(hour.error());
        if (*hour > 23) return outOfRange("hour");
        time.hour = *hour;
        if (auto colon = literal(':'); !colon) return std::unexpected(colon.error());
        auto minute = digits(2, "mm");
        if (!minute) return std::unexpected(minute.error());
        if (*minute > 59) return outOfRange("minute");
        time.minute = *minute;
        if (auto colon = literal(':'); !colon) return std::unexpected(colon.error());
        auto second = digits(2, "ss");
        if (!second) return std::unexpected(second.error());
        if (*second > 59) return outOfRange("second");
        time.second = *second;

        time.nanoseconds = fraction();
        if (!rest_.empty()) return metadataFailure(MetadataError::timeExtraText, {text_, rest_});
        return time;
    }

private:
    std::optional<int> exactDigits(std::size_t count) {
        if (rest_.size() < count) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!isDigit(rest_[i])) return std::nullopt;
            value = value * 10 + (rest_[i] - '0');
        }
        rest_.remove_prefix(count);
        return value;
    }

    Result<int> digits(std::size_t count, std::string_view element) {
        if (auto value = exactDigits(count)) return *value;
        return cannotParse(element);
    }

    // One or two digits.
    Result<int> hourDigits() {
        if (rest_.empty() || !isDigit(rest_[0])) return cannotParse("hh");
        int value = rest_[0] - '0';
        rest_.remove_prefix(1);
        if (!rest_.empty() && isDigit(rest_[0])) {
            value = value * 10 + (rest_[0] - '0');
            rest_.remove_prefix(1);
        }
        return value;
    }

    Result<> literal(char expected) {
        if (rest_.empty() || rest_[0] != expected) return cannotParse(std::string_view(&expected, 1));
        rest_.remove_prefix(1);
        return {};
    }

    Result<> oneOrMoreSpaces() {
        if (rest_.empty() || rest_[0] != ' ') return cannotParse(" ");
        while (!rest_.empty() && rest_[0] == ' ') rest_.remove_prefix(1);
        return {};
    }

    // An optional full stop and digits, in nanoseconds. Digits beyond the ninth are taken but
    // dropped: they are below the resolution of the shooting time, and truncating (rather than
    // rounding) never carries over into the seconds. A full stop without a digit is left in the
    // rest, as extra text.
    std::uint32_t fraction() {
        if (rest_.size() < 2 || rest_[0] != '.' || !isDigit(rest_[1])) return 0;
        rest_.remove_prefix(1);
        std::uint32_t nanoseconds = 0;
        int taken = 0;
        for (; !rest_.empty() && isDigit(rest_[0]); rest_.remove_prefix(1)) {
            if (taken == maxFractionDigits) continue;
            nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(rest_[0] - '0');
            ++taken;
        }
        for (; taken < maxFractionDigits; ++taken) nanoseconds *= 10;
        return nanoseconds;
    }

    std::unexpected<Error> outOfRange(std::string_view field) const {
        return metadataFailure(MetadataError::timeOutOfRange, {text_, field});
    }

    std::unexpected<Error> cannotParse(std::string_view element) const {
        return metadataFailure(MetadataError::timeCannotParse, {text_, expectedPattern, rest_, element});
    }

    std::string_view text_;
    std::string_view rest_;
};

std::string_view withoutTrailingZeros(const std::vector<std::uint8_t>& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return text;
}

}  // namespace

Result<ShootingTime> parseShootingTime(std::string_view text) { return TimeTextMatcher(text).match(); }

Result<ShootingTime> shootingTime(const ExifRecord& record) {
    // Once DateTimeOriginal is present it alone decides, even when it cannot be read.
    auto field = record.lookup(fieldNames::dateTimeOriginal);
    if (!field) field = record.lookup(fieldNames::dateTime);
    if (!field) return std::unexpected(field.error());
    if ((*field)->fieldType != fieldType::ascii) return metadataFailure(MetadataError::timeNotText);
    return parseShootingTime(withoutTrailingZeros((*field)->bytes));
}

}  // namespace photocap::metadata
