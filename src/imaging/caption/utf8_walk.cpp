/*
 * Steps through UTF-8 text one code point at a time, advancing a byte position the caller keeps
 * between calls.
 */
#include "imaging/caption/utf8_walk.hpp"

#include "utf8.hpp"

namespace photocap::imaging {

char32_t nextCodePoint(std::string_view text, std::size_t& position) {
    const auto character = decodeUtf8(text.substr(position));
    if (!character) {
        ++position;
        return replacementCharacter;
    }
    position += character->length;
    return character->codePoint;
}

}  // namespace photocap::imaging
