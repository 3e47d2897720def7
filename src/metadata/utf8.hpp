#pragma once
// UTF-8 decoding, strict: overlong forms, surrogates and code points above U+10FFFF are invalid.

#include <cstddef>
#include <optional>
#include <string_view>

namespace photocap::metadata {

struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;  // bytes taken from the text, 1 to 4
};

// The character that begins the text, or nothing when its first bytes are not valid UTF-8.
// The text must not be empty.
std::optional<DecodedCharacter> decodeUtf8(std::string_view text);

bool isValidUtf8(std::string_view text);

}  // namespace photocap::metadata
