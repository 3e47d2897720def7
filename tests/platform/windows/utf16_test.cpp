// The two conversions between the UTF-8 of the program and the UTF-16 of Windows.

#include <gtest/gtest.h>

#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

TEST(Utf16, Utf8AndBackForEveryPlane) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a, é, €, 😀, z
    const std::wstring wide = toUtf16(text);
    EXPECT_EQ(wide, (std::wstring{L'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, L'z'}));
    EXPECT_EQ(toUtf8(wide), text);
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {{L'a', 0xD800, L'b'}, "a" + replacement + "b"},
        {{0xDC00, L'x'}, replacement + "x"},
        {{L'x', 0xD83D}, "x" + replacement},
        {{0xDE00, 0xD83D}, replacement + replacement},  // in the wrong order
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(c.wide), c.utf8);
}

TEST(Utf16, BytesThatAreNotUtf8BecomeOneReplacementEach) {
    EXPECT_EQ(toUtf16("a\xFF" "b"), (std::wstring{L'a', 0xFFFD, L'b'}));
    EXPECT_EQ(toUtf16("\xC3"), (std::wstring{0xFFFD}));                     // cut short
    EXPECT_EQ(toUtf16("\xC0\xAF"), (std::wstring{0xFFFD, 0xFFFD}));         // overlong
    EXPECT_EQ(toUtf16("\xED\xA0\x80"), (std::wstring{0xFFFD, 0xFFFD, 0xFFFD}));  // a surrogate
}

}  // namespace
}  // namespace photocap::platform
