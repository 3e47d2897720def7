// Decoding label text: valid sequences of every length, and every kind of invalid byte.

#include <gtest/gtest.h>

#include "utf8.hpp"

namespace photocap::imaging {
namespace {

// Runs the decoder over whole strings and compares the code points with a table. decodeAll hands
// its position to nextCodePoint, which must move it forward on each call, by one for an invalid
// byte and by the full length for a valid sequence; the loop has no step of its own and would not
// end otherwise. Decoding thus resumes at the very next byte: E2 82 7A gives U+FFFD, U+FFFD, z.
std::u32string decodeAll(std::string_view text) {
    std::u32string out;
    for (std::size_t position = 0; position < text.size();) out.push_back(nextCodePoint(text, position));
    return out;
}

TEST(Utf8Walk, DecodesValidAndReplacesInvalidBytesOneByOne) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string codePoints;
    };
    // The explicit length 3 keeps the text after the NUL, where a plain literal would stop.
    const std::vector<Case> cases = {
        {"ASCII and NUL", std::string("a\0~", 3), std::u32string(U"a\0~", 3)},
        {"two, three and four bytes", "\xC2\x80\xC6\x92\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u0080\u0192\u20AC\U0001F600"},
        {"the ends of the ranges", "\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", U"\u07FF\uFFFF\U0010FFFF"},
        {"a lone continuation byte", "a\x80z", U"a\uFFFDz"},
        {"0xC0, 0xC1: overlong two-byte forms", "\xC0\xAF\xC1\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead bytes 0xF5 to 0xFF", "\xF5\xFE\xFF", U"\uFFFD\uFFFD\uFFFD"},
        {"a sequence cut off by the end", "\xE2\x82", U"\uFFFD\uFFFD"},
        {"a sequence cut off by ASCII", "\xE2\x82z", U"\uFFFD\uFFFDz"},
        {"a four-byte sequence broken at its last byte", "\xF0\x9F\x98z", U"\uFFFD\uFFFD\uFFFDz"},
        {"Latin-1 e acute", "caf\xE9", U"caf\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeAll(c.text), c.codePoints) << c.name;
}

}  // namespace
}  // namespace photocap::imaging
