/*
 * Writes a double in two steps: the standard library finds the shortest digits that read back as
 * the same value, then these digits are laid out in plain or exponent form according to the
 * decimal exponent.
 */
#include "metadata/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace photocap::metadata {
namespace {

// The value is d.ddd times ten to the exponent: 1200 is digits "12" with exponent 3.
struct ShortestDigits {
    bool negative;
    std::string digits;  // significant digits, no leading zero unless the number is zero
    int exponent;        // of the first digit
};

ShortestDigits shortestDigits(double value) {
    // Scientific form of the shortest round trip: "-d.ddde+XX".
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error;  // 64 bytes always suffice for a double
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));

    ShortestDigits result{false, {}, 0};
    if (text.front() == '-') {
        result.negative = true;
        text.remove_prefix(1);
    }
    // The digits before the 'e' are collected without their point; zero gives "0" with exponent 0.
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c != '.') result.digits.push_back(c);
    }
    // from_chars accepts a minus sign but no plus sign, so a plus is skipped first.
    const std::string_view exponent = text.substr(e + 1);
    std::from_chars(exponent.data() + (exponent.front() == '+' ? 1 : 0), exponent.data() + exponent.size(),
                    result.exponent);
    return result;
}

// The exponent gets at least two digits: "15" with exponent 6 becomes 1.5e+06.
void appendExponentForm(std::string& out, const ShortestDigits& number) {
    out.push_back(number.digits[0]);
    if (number.digits.size() > 1) out.append(".").append(number.digits, 1);
    out.push_back('e');
    out.push_back(number.exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(number.exponent);
    if (magnitude < 10) out.push_back('0');
    out.append(std::to_string(magnitude));
}

void appendPlainForm(std::string& out, const ShortestDigits& number) {
    const auto& digits = number.digits;
    if (number.exponent < 0) {
        // "15" with exponent -4 gets three zeros after the point: 0.00015.
        out.append("0.").append(static_cast<std::size_t>(-number.exponent - 1), '0').append(digits);
        return;
    }
    // "12" with exponent 3 has four whole digits, so two zeros are added: 1200. "125" with
    // exponent 1 has two: 12.5.
    const auto wholeDigits = static_cast<std::size_t>(number.exponent) + 1;
    if (digits.size() <= wholeDigits) {
        out.append(digits).append(wholeDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, wholeDigits).append(".").append(digits, wholeDigits);
    }
}

}  // namespace

std::string floatText(double value) {
    // These values have no digits to split, so they must leave before shortestDigits.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";

    const ShortestDigits number = shortestDigits(value);
    std::string out = number.negative ? "-" : "";
    if (number.exponent < -4 || number.exponent >= 6) {
        appendExponentForm(out, number);
    } else {
        appendPlainForm(out, number);
    }
    return out;
}

}  // namespace photocap::metadata
