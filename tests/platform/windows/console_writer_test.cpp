// Console writes of UTF-8 that split a character: a stand-in console records what each write
// hands it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/console_writer.hpp"
#include "platform/windows/utf16.hpp"

namespace photocap::platform {
namespace {

struct ConsoleStandIn {
    std::vector<std::wstring> writes;
    ConsoleWriter writer{[this](std::wstring_view text) { writes.emplace_back(text); }};

    std::wstring shown() const {
        std::wstring all;
        for (const auto& w : writes) all += w;
        return all;
    }
};

TEST(ConsoleWriter, ACharacterSplitBetweenWritesIsShownOnceWhole) {
    ConsoleStandIn console;
    console.writer.write("Caf\xC3");
    EXPECT_EQ(console.writes, std::vector<std::wstring>{L"Caf"});
    console.writer.write("\xA9 \xF0\x9F");  // é completed, 😀 begun
    console.writer.write("\x98");
    console.writer.write("\x80\n");
    EXPECT_EQ(console.writes, (std::vector<std::wstring>{L"Caf", L"\u00e9 ", L"\U0001F600\n"}));
}

TEST(ConsoleWriter, AnySplitShowsWhatOneWriteOfTheWholeTextShows) {
    // Two-, three- and four-byte characters, characters with restricted second bytes, bytes that
    // are not UTF-8 and starts that a later byte breaks off.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xA0\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF"
                             "\xFF\xC0\xAF\xE0\x80\xED\xA0\x80\xF4\x90\x80\x80\xC3x\xE2\x82y\xF0\x9F\x98z\x80\xBF\n";
    const std::wstring whole = toUtf16(text);
    for (std::size_t first = 0; first <= text.size(); ++first) {
        for (std::size_t second = first; second <= text.size(); ++second) {
            ConsoleStandIn console;
            console.writer.write(text.substr(0, first));
            console.writer.write(text.substr(first, second - first));
            console.writer.write(text.substr(second));
            EXPECT_EQ(console.shown(), whole) << "split at " << first << " and " << second;
            for (const auto& w : console.writes) EXPECT_FALSE(w.empty());
        }
    }
}

TEST(ConsoleWriter, TheStartOfACharacterThatNeverEndsIsShownAsReplacements) {
    ConsoleStandIn console;
    console.writer.write("ok\xF0\x9F\x98");
    EXPECT_EQ(console.shown(), L"ok");
    console.writer.finish();
    EXPECT_EQ(console.shown(), L"ok\uFFFD\uFFFD\uFFFD");
    console.writer.finish();  // nothing more is held
    EXPECT_EQ(console.writes.size(), 2u);
}

TEST(ConsoleWriter, WhichEndsAreKeptForTheNextWrite) {
    const struct {
        std::string bytes;
        std::size_t kept;
    } cases[] = {
        {"", 0},         {"a", 0},           {"\xC3", 1},         {"a\xC3\xA9", 0},   {"\xE2\x82", 2},
        {"\xE2", 1},     {"\xF0\x9F\x98", 3}, {"\xF0\x9F\x98\x80", 0},
        {"\xE0\xA0", 2}, {"\xE0\x80", 0},     // overlong whatever follows
        {"\xED\x9F", 2}, {"\xED\xA0", 0},     // a surrogate whatever follows
        {"\xF4\x8F", 2}, {"\xF4\x90", 0},     // above U+10FFFF whatever follows
        {"\xC0", 0},     {"\xF5", 0},         {"\xFF", 0},          {"\x80\x80\x80", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(incompleteCharacterTail(c.bytes), c.kept) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace photocap::platform
