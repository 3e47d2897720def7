#pragma once
// UTF-8 decoding, strict: overlong forms, surrogates and code points above U+10FFFF are invalid.
// The report's text rules and the caption drawing both read UTF-8 by this one rule.

#include <cstddef>
#include <optional>
#include <string_view>

namespace photocap {

struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;  // bytes taken from the text, 1 to 4
};

// The character that begins the text, or nothing when its first bytes are not valid UTF-8.
// The text must not be empty.
inline std::optional<DecodedCharacter> decodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return DecodedCharacter{lead, 1};

    std::size_t length;
    char32_t codePoint;
    char32_t smallest;  // below it the form is overlong
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < smallest || codePoint > 0x10FFFF || surrogate) return std::nullopt;
    return DecodedCharacter{codePoint, length};
}

inline constexpr char32_t replacementCharacter = U'\uFFFD';

// The code point that starts at text[position], moving position past it. A byte that does not
// begin a valid sequence (a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF or a cut-off sequence) is taken alone and gives U+FFFD, so a text is never cut short.
inline char32_t nextCodePoint(std::string_view text, std::size_t& position) {
    const auto character = decodeUtf8(text.substr(position));
    if (!character) {
        ++position;
        return replacementCharacter;
    }
    position += character->length;
    return character->codePoint;
}

inline bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const auto character = decodeUtf8(text);
        if (!character) return false;
        text.remove_prefix(character->length);
    }
    return true;
}

}  // namespace photocap
