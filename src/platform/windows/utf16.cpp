/*
 * Converts between UTF-8 and UTF-16 one code point at a time, so that malformed input never stops
 * a conversion: the bad part becomes U+FFFD and the loop goes on behind it. Each direction decodes
 * a character from its input and hands it to the append function of the other encoding.
 */
#include "platform/windows/utf16.hpp"

#include "utf8.hpp"

namespace photocap::platform {
namespace {

constexpr char32_t replacement = 0xFFFD;

void appendUtf16(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<wchar_t>(c));
    } else {
        // Above U+FFFF the 20 bits left after the subtraction are split into two halves. U+1F600
        // leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten 0x200 give DE00.
        c -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    }
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::wstring toUtf16(std::string_view utf8) {
    std::wstring out;
    // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto character = decodeUtf8(utf8);
        appendUtf16(out, character ? character->codePoint : replacement);
        // A bad byte is skipped alone, so a valid character right after it is still decoded, and
        // the loop always advances.
        utf8.remove_prefix(character ? character->length : 1);
    }
    return out;
}

std::string toUtf8(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(utf16[i]);
        if (isHighSurrogate(unit) && i + 1 < utf16.size() && isLowSurrogate(static_cast<char16_t>(utf16[i + 1]))) {
            // The increment consumes the low surrogate, which would otherwise be met again as an
            // unpaired one. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            const char32_t low = static_cast<char16_t>(utf16[++i]);
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            // Only this unit is replaced; whatever follows a lone high surrogate is examined in
            // its own right.
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace photocap::platform
