#pragma once
// Walking a UTF-8 text code point by code point.

#include <cstddef>
#include <string_view>

namespace photocap::imaging {

inline constexpr char32_t replacementCharacter = U'\uFFFD';

// The code point that starts at text[position], moving position past it. A byte that does not
// begin a valid sequence (a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF or a cut-off sequence) is taken alone and gives U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& position);

}  // namespace photocap::imaging
