#include "metadata/tag_value_text.hpp"

#include <string_view>

#include "metadata/float_text.hpp"
#include "utf8.hpp"

namespace photocap::metadata {
namespace {

// Printable as ISO 8859-1: the C0 and C1 controls, DEL and the soft hyphen are not.
bool isLatin1Printable(std::uint8_t byte) {
    return (byte >= 0x20 && byte <= 0x7E) || (byte >= 0xA1 && byte != 0xAD);
}

// Bytes are kept or dropped one by one, without conversion, so a UTF-8 character survives only
// when all its bytes are printable as Latin-1; a text left broken collapses to "".
std::string quotedBytes(const std::vector<std::uint8_t>& bytes) {
    std::string kept;
    for (std::uint8_t byte : bytes) {
        if (isLatin1Printable(byte)) kept.push_back(static_cast<char>(byte));
    }
    if (!isValidUtf8(kept)) return "\"\"";
    return "\"" + kept + "\"";
}

template <class Number, class Show>
std::string bracketed(const std::vector<Number>& numbers, Show show) {
    std::string body = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) body.push_back(',');
        show(body, numbers[i]);
    }
    body.push_back(']');
    return body;
}

std::string body(const TagValue& value) {
    switch (value.valueClass) {
        case ValueClass::text:
        case ValueClass::undefined: return quotedBytes(value.bytes);
        case ValueClass::integer:
            return bracketed(value.integers, [](std::string& out, std::int64_t n) { out.append(std::to_string(n)); });
        case ValueClass::rational:
            return bracketed(value.rationals, [](std::string& out, const Rational& r) {
                out.append("\"").append(std::to_string(r.numerator)).append("/");
                out.append(std::to_string(r.denominator)).append("\"");
            });
        case ValueClass::floatingPoint:
            return bracketed(value.floats, [](std::string& out, double d) { out.append(floatText(d)); });
    }
    return {};
}

std::string_view withoutOuterBrackets(std::string_view text) {
    const auto isBracket = [](char c) { return c == '[' || c == ']'; };
    while (!text.empty() && isBracket(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBracket(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string tagValueText(const TagValue& value) {
    std::string text = body(value);
    // A single value shows without the list brackets; quoted bodies never start or end with one.
    if (value.count == 1) return std::string(withoutOuterBrackets(text));
    return text;
}

}  // namespace photocap::metadata
