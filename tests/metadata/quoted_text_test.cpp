// The quoted form used in failure texts: escapes, invalid UTF-8 and the printable rule.

#include <gtest/gtest.h>

#include "metadata/quoted_text.hpp"

namespace photocap::testing {
namespace {

using namespace std::literals;

TEST(QuotedText, EscapesWhatWouldNotShowAsItself) {
    const struct {
        std::string_view text;
        std::string_view quoted;
    } cases[] = {
        {"Model", R"("Model")"},
        {"", R"("")"},
        {"Exif\0\0"sv, R"("Exif\x00\x00")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
        {"\x01\x06\x0e\x1f", R"("\x01\x06\x0e\x1f")"},
        {"\x7f", R"("\u007f")"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Invalid UTF-8, byte by byte: a lone lead, an overlong form, a surrogate, past U+10FFFF.
        {"\xFF", R"("\xff")"},
        {"\xC3(", R"("\xc3(")"},
        {"\xC0\x80", R"("\xc0\x80")"},
        {"\xED\xA0\x80", R"("\xed\xa0\x80")"},
        {"\xF4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        {"\xE2\x82", R"("\xe2\x82")"},
        // Valid but not printable: C1 control, no-break space, soft hyphen, zero-width space,
        // private use, unassigned, and a noncharacter above U+FFFF.
        {"\xC2\x85", R"("\u0085")"},
        {"\xC2\xA0", R"("\u00a0")"},
        {"\xC2\xAD", R"("\u00ad")"},
        {"\xE2\x80\x8B", R"("\u200b")"},
        {"\xEE\x80\x80", R"("\ue000")"},
        {"\xCD\xB8", R"("\u0378")"},
        {"\xF4\x8F\xBF\xBF", R"("\U0010ffff")"},
    };
    for (const auto& c : cases) EXPECT_EQ(metadata::quotedText(c.text), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace photocap::testing
