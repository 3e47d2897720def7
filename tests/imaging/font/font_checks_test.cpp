// The load-time checks of the font parser: each case breaks one field of an otherwise valid font
// and expects the text of the check that should catch it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imaging/font/font.hpp"
#include "support/font_builder.hpp"

namespace photocap::imaging {
namespace {

using test::Bytes;
using test::Tables;
using test::putU16;
using test::putU32;
using test::tableBytes;

// Feeds damaged fonts to parseFont and compares the complete error text, so a case passes only
// when the intended check fires, not merely some check. The helpers start from the minimal font
// recipe and differ in when they edit: on the separate tables, on a cmap or kern table, or on the
// assembled bytes. checkCases collects the faults for one table-driven test. The later tests cover
// what must still load, which of two faults is reported, and how repeated or unknown table records
// are treated.
const std::string invalid = "truetype: invalid TrueType format: ";
const std::string unsupported = "truetype: unsupported TrueType feature: ";

Tables minimalTables() { return test::fontTables(test::minimalFontRecipe()); }

// The edit runs before assembly, so the directory describes the edited tables: a head cut to 53
// bytes is recorded as 53 bytes, and the fault stays inside the table instead of tripping the
// bounds check.
Bytes withTables(const std::function<void(Tables&)>& edit) {
    Tables tables = minimalTables();
    edit(tables);
    return test::assembleFont(tables);
}

// The edit runs on the finished font, so it can make the directory contradict the data; nothing is
// recomputed afterwards.
Bytes withBytes(const std::function<void(Bytes&)>& edit) {
    Bytes font = test::assembleFont(minimalTables());
    edit(font);
    return font;
}

Bytes collection(std::uint32_t version, std::uint32_t fontCount) {
    return test::assembleCollection(minimalTables(), version, fontCount);
}

// The index of the first record with this tag in the minimal font's directory.
std::size_t recordIndex(std::string_view tag) {
    // A position in this list also serves as the directory index, which relies on assembleFont
    // writing records in list order.
    const Tables tables = minimalTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].tag == tag) return i;
    }
    // An absent tag also gives 0, the first record, so callers must name a table the minimal font
    // has.
    return 0;
}

Bytes format4ForA() { return test::cmapFormat4(std::vector<std::pair<char32_t, std::uint16_t>>{{U'A', 1}}); }

// A Windows Unicode format 12 subtable mapping 'A' to glyph 1, with one edit applied.
Bytes format12Cmap(const std::function<void(Bytes&)>& editSubtable) {
    // One group makes the subtable 16 + 12 = 28 bytes long, the figure the length cases start
    // from.
    Bytes subtable = test::cmapFormat12({{U'A', U'A', 1}});
    editSubtable(subtable);
    return test::cmapTable({{3, 10, subtable, {}}});
}

// The format 4 counterpart, under Windows encoding 1. The edit comes before cmapTable wraps the
// subtable, so its offsets count from the start of the subtable, not of cmap.
Bytes format4Cmap(const std::function<void(Bytes&)>& editSubtable) {
    Bytes subtable = format4ForA();
    editSubtable(subtable);
    return test::cmapTable({{3, 1, subtable, {}}});
}

Bytes withCmap(Bytes cmap) {
    // Capturing by reference is enough because withTables runs the edit before it returns.
    return withTables([&](Tables& t) { tableBytes(t, "cmap") = cmap; });
}

Bytes withKern(const std::function<void(Bytes&)>& edit) {
    // The minimal recipe yields no kern table, so one pair is added: 4 bytes of header, 14 of
    // subtable header and 6 for the pair. The subtable length is therefore 20, and 17 bytes in all
    // cannot hold even the two headers.
    Tables tables = test::fontTables([] {
        auto recipe = test::minimalFontRecipe();
        recipe.kerning = {{1, 1, -2}};
        return recipe;
    }());
    edit(tableBytes(tables, "kern"));
    return test::assembleFont(tables);
}

struct CheckCase {
    const char* name;
    // A function rather than bytes, so each font is built when its case runs.
    std::function<Bytes()> font;
    std::string error;
};

std::vector<CheckCase> checkCases() {
    return {
        {"empty data", [] { return Bytes{}; }, invalid + "TTF data is too short"},
        {"eleven bytes", [] { return withBytes([](Bytes& b) { b.resize(11); }); },
         invalid + "TTF data is too short"},
        {"version 2.0", [] { return withBytes([](Bytes& b) { putU32(b, 0, 0x00020000); }); },
         invalid + "bad TTF version"},
        {"CFF outlines", [] { return withBytes([](Bytes& b) { putU32(b, 0, 0x4F54544F); }); },
         invalid + "bad TTF version"},
        {"collection inside a collection",
         [] {
             // The outer header lists one font at offset 16, where a second collection header
             // starts whose own offset is again 16. Following it would lead back to the same
             // header without end.
             Bytes b;
             putU32(b, 0, 0x74746366);
             putU32(b, 4, 0x00010000);
             putU32(b, 8, 1);
             putU32(b, 12, 16);
             putU32(b, 16, 0x74746366);
             putU32(b, 20, 0x00010000);
             putU32(b, 24, 1);
             putU32(b, 28, 16);
             return b;
         },
         invalid + "recursive TTC"},
        {"collection member with a bad version",
         [] {
             Bytes b = collection(0x00010000, 1);
             // With one font the header is 12 bytes plus one 4-byte offset, so the member and its
             // version start at 16.
             putU32(b, 16, 0x00020000);
             return b;
         },
         invalid + "bad TTF version"},
        {"collection version 3", [] { return collection(0x00030000, 1); }, invalid + "bad TTC version"},
        {"collection of no fonts", [] { return collection(0x00010000, 0); },
         invalid + "bad number of TTC fonts"},
        {"collection offsets past the data",
         [] {
             Bytes b = collection(0x00010000, 1);
             putU32(b, 8, 0x40000000);  // 4 x count wraps to 0 in 32 bits
             return b;
         },
         invalid + "TTC offset table is too short"},
        {"collection offset 0",
         [] {
             Bytes b = collection(0x00010000, 1);
             // Offset 0 is the collection's own header, where no member can start.
             putU32(b, 12, 0);
             return b;
         },
         invalid + "bad TTC offset"},
        {"collection offset past the end",
         [] {
             Bytes b = collection(0x00010000, 1);
             // One past the size fails the offset check itself; the next case, exactly at the
             // size, passes it and then fails for lack of data.
             putU32(b, 12, static_cast<std::uint32_t>(b.size() + 1));
             return b;
         },
         invalid + "bad TTC offset"},
        {"collection offset at the very end",
         [] {
             Bytes b = collection(0x00010000, 1);
             putU32(b, 12, static_cast<std::uint32_t>(b.size()));
             return b;
         },
         invalid + "TTF data is too short"},
        {"directory past the end", [] { return withBytes([](Bytes& b) { putU16(b, 4, 1000); }); },
         invalid + "TTF data is too short"},
        {"table past the end",
         [] {
             return withBytes([](Bytes& b) {
                 const std::size_t record = test::tableRecordOffset(recordIndex("maxp"));
                 // The maxp length stays 32, so offset + length is size - 16 + 32 = size + 16, the
                 // sum in the message.
                 putU32(b, record + 8, static_cast<std::uint32_t>(b.size() - 16));
             });
         },
         invalid + "offset + length too large: " + std::to_string(test::assembleFont(minimalTables()).size() + 16)},
        {"table offset + length wrapping 32 bits",
         [] {
             return withBytes([](Bytes& b) {
                 const std::size_t record = test::tableRecordOffset(recordIndex("loca"));
                 // 0xFFFFFFF0 + 0x20 is 16 in 32 bits, which looks well inside the font. The wrap
                 // itself must be noticed, and the message carries the wrapped sum.
                 putU32(b, record + 8, 0xFFFFFFF0);
                 putU32(b, record + 12, 0x20);
             });
         },
         invalid + "offset + length too large: 16"},
        {"head of 53 bytes", [] { return withTables([](Tables& t) { tableBytes(t, "head").resize(53); }); },
         invalid + "bad head length: 53"},
        {"no head", [] { return withTables([](Tables& t) { test::removeTable(t, "head"); }); },
         invalid + "bad head length: 0"},
        {"indexToLocFormat 2", [] { return withTables([](Tables& t) { putU16(tableBytes(t, "head"), 50, 2); }); },
         invalid + "bad indexToLocFormat: 2"},
        {"indexToLocFormat -1",
         [] { return withTables([](Tables& t) { putU16(tableBytes(t, "head"), 50, 0xFFFF); }); },
         invalid + "bad indexToLocFormat: -1"},
        {"maxp version 0.5", [] { return withTables([](Tables& t) { tableBytes(t, "maxp").resize(6); }); },
         invalid + "bad maxp length: 6"},
        {"cmap of 2 bytes", [] { return withTables([](Tables& t) { tableBytes(t, "cmap").resize(2); }); },
         invalid + "cmap too short"},
        {"cmap records past its end",
         [] { return withTables([](Tables& t) { putU16(tableBytes(t, "cmap"), 2, 200); }); },
         invalid + "cmap too short"},
        {"no cmap", [] { return withTables([](Tables& t) { test::removeTable(t, "cmap"); }); },
         invalid + "cmap too short"},
        {"only a Macintosh encoding",
         [] { return withCmap(test::cmapTable({{1, 0, format4ForA(), {}}})); },
         unsupported + "cmap encoding"},
        {"Windows encoding 2 (not Unicode)",
         [] { return withCmap(test::cmapTable({{3, 2, format4ForA(), {}}})); },
         unsupported + "cmap encoding"},
        {"subtable offset 0",
         [] { return withCmap(test::cmapTable({{3, 1, format4ForA(), 0u}})); },
         invalid + "bad cmap offset"},
        {"subtable offset past cmap",
         [] { return withCmap(test::cmapTable({{3, 1, format4ForA(), 5000u}})); },
         invalid + "bad cmap offset"},
        {"subtable header cut off by the end of cmap",
         [] {
             Bytes cmap = test::cmapTable({{3, 1, format4ForA(), {}}});
             // 12 is the cmap header of 4 plus one record of 8. The subtable offset still points
             // inside cmap, but only 10 bytes of the 14-byte format 4 header remain.
             cmap.resize(12 + 10);
             return withCmap(cmap);
         },
         invalid + "bad cmap offset"},
        {"format 4 language 1", [] { return withCmap(format4Cmap([](Bytes& s) { putU16(s, 4, 1); })); },
         unsupported + "language: 1"},
        {"format 4 odd segCountX2", [] { return withCmap(format4Cmap([](Bytes& s) { putU16(s, 6, 5); })); },
         invalid + "bad segCountX2: 5"},
        {"format 12 reserved field set", [] { return withCmap(format12Cmap([](Bytes& s) { putU16(s, 2, 1); })); },
         invalid + "cmap format: 00 0c 00 01"},
        {"format 12 language 7", [] { return withCmap(format12Cmap([](Bytes& s) { putU32(s, 8, 7); })); },
         unsupported + "language: 7"},
        {"format 12 length one too long", [] { return withCmap(format12Cmap([](Bytes& s) { putU32(s, 4, 29); })); },
         invalid + "inconsistent cmap length"},
        {"format 12 group count wrapping 32 bits",
         [] {
             return withCmap(format12Cmap([](Bytes& s) {
                 putU32(s, 12, 0x15555556);  // 16 + 12 x count is 24 modulo 2^32
                 // This length agrees with the wrapped sum, so only arithmetic wider than 32 bits
                 // can tell that the groups do not fit.
                 putU32(s, 4, 24);
             }));
         },
         invalid + "inconsistent cmap length"},
        {"format 6",
         [] {
             // Platform 0 with encoding 3 is an accepted encoding, so the format is what gets
             // refused.
             Bytes subtable;
             putU16(subtable, 0, 6);
             putU16(subtable, 2, 12);
             return withCmap(test::cmapTable({{0, 3, subtable, {}}}));
         },
         unsupported + "cmap format: 6"},
        {"kern of 17 bytes", [] { return withKern([](Bytes& k) { k.resize(17); }); }, invalid + "kern data too short"},
        {"kern version 1", [] { return withKern([](Bytes& k) { putU16(k, 0, 1); }); }, unsupported + "kern version: 1"},
        {"kern without subtables", [] { return withKern([](Bytes& k) { putU16(k, 2, 0); }); },
         unsupported + "kern nTables: 0"},
        {"kern cross-stream coverage", [] { return withKern([](Bytes& k) { putU16(k, 8, 0x0005); }); },
         unsupported + "kern coverage: 0x0005"},
        {"kern format 2", [] { return withKern([](Bytes& k) { putU16(k, 8, 0x0201); }); },
         unsupported + "kern coverage: 0x0201"},
        {"kern subtable length off", [] { return withKern([](Bytes& k) { putU16(k, 6, 21); }); },
         invalid + "bad kern table length"},
        {"hhea of 35 bytes", [] { return withTables([](Tables& t) { tableBytes(t, "hhea").resize(35); }); },
         invalid + "bad hhea length: 35"},
        {"hmtx missing a bearing", [] { return withTables([](Tables& t) { tableBytes(t, "hmtx").resize(6); }); },
         invalid + "bad hmtx length: 6"},
        {"numberOfHMetrics above the glyph count",
         [] { return withTables([](Tables& t) { putU16(tableBytes(t, "hhea"), 34, 3); }); },
         invalid + "bad hmtx length: 8"},
    };
}

TEST(FontChecks, EachBrokenFieldGivesItsCheckText) {
    for (const auto& c : checkCases()) {
        const auto font = parseFont(c.font());
        // ASSERT, because error() may be read only when there is no font. An accepted font ends
        // the test here, while a wrong text lets the remaining cases run.
        ASSERT_FALSE(font.has_value()) << c.name;
        EXPECT_EQ(font.error().text, c.error) << c.name;
    }
}

TEST(FontChecks, AcceptsTheMinimalFontAndReadsItsHeaders) {
    const auto font = parseFont(test::assembleFont(minimalTables()));
    ASSERT_TRUE(font.has_value()) << font.error().text;
    EXPECT_EQ(font->unitsPerEm(), 96);
    EXPECT_EQ(font->glyphCount(), 2);
    EXPECT_EQ(font->glyphIndex(U'A'), 1u);
}

// What the checks leave alone must stay accepted.
TEST(FontChecks, AcceptsWhatNoCheckRefuses) {
    const std::vector<std::pair<const char*, Bytes>> fonts = {
        {"numberOfHMetrics above the glyph count with a matching hmtx", withTables([](Tables& t) {
             // The required hmtx length is 4 per metric plus 2 for each glyph beyond them: 4 x 3 +
             // 2 x (2 - 3) = 10. The count above the glyph total is not refused by itself, only a
             // length that disagrees with this sum.
             putU16(tableBytes(t, "hhea"), 34, 3);
             tableBytes(t, "hmtx").resize(10);
         })},
        {"no kern, glyf or loca", withTables([](Tables& t) {
             // Loading does not depend on outlines being present.
             test::removeTable(t, "glyf");
             test::removeTable(t, "loca");
         })},
        {"kern table of length 0", withTables([](Tables& t) { t.push_back({"kern", {}}); })},
        {"collection version 2 of three fonts", collection(0x00020000, 3)},
    };
    for (const auto& [name, bytes] : fonts) {
        const auto font = parseFont(bytes);
        EXPECT_TRUE(font.has_value()) << name << ": " << (font ? "" : font.error().text);
    }
}

TEST(FontChecks, SkipsRecordsOfUnknownTablesUnchecked) {
    Tables tables = minimalTables();
    tables.push_back({"GPOS", Bytes(8, 0)});
    Bytes bytes = test::assembleFont(tables);
    // GPOS was added last, so its record is the last one. The offset written to it lies far past
    // the end and would be refused for a recognised table.
    const std::size_t record = test::tableRecordOffset(tables.size() - 1);
    putU32(bytes, record + 8, 0xFFFFFF00);
    putU32(bytes, record + 12, 0x1000);
    EXPECT_TRUE(parseFont(bytes).has_value());
}

TEST(FontChecks, ReportsTheFirstFailingCheck) {
    // Each font has two faults, and the expected text shows the order of the checks: head before
    // maxp, cmap before hhea, hhea before hmtx. The order of the edits has no influence, as the
    // second case damages hhea first.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {withTables([](Tables& t) {
             tableBytes(t, "head").resize(53);
             tableBytes(t, "maxp").resize(6);
         }),
         invalid + "bad head length: 53"},
        {withTables([](Tables& t) {
             tableBytes(t, "hhea").resize(35);
             putU16(tableBytes(t, "cmap"), 2, 200);
         }),
         invalid + "cmap too short"},
        {withTables([](Tables& t) {
             tableBytes(t, "hmtx").resize(2);
             tableBytes(t, "hhea").resize(35);
         }),
         invalid + "bad hhea length: 35"},
    };
    for (const auto& [bytes, error] : cases) {
        const auto font = parseFont(bytes);
        ASSERT_FALSE(font.has_value());
        EXPECT_EQ(font.error().text, error);
    }
}

TEST(FontChecks, LaterDuplicateRecordWins) {
    Tables original = minimalTables();
    Bytes shortHead = tableBytes(original, "head");
    shortHead.resize(53);

    Tables badThenGood = minimalTables();
    // Both head records lie within the data, so only the length check can tell them apart. It must
    // look at the surviving record alone: the short head is harmless in front and fatal at the
    // back.
    badThenGood.insert(badThenGood.begin(), {"head", shortHead});
    EXPECT_TRUE(parseFont(test::assembleFont(badThenGood)).has_value());

    Tables goodThenBad = minimalTables();
    goodThenBad.push_back({"head", shortHead});
    const auto font = parseFont(test::assembleFont(goodThenBad));
    ASSERT_FALSE(font.has_value());
    EXPECT_EQ(font.error().text, invalid + "bad head length: 53");
}

TEST(FontChecks, EveryRecognisedRecordIsBoundsCheckedEvenWhenOverridden) {
    Tables tables = minimalTables();
    tables.insert(tables.begin(), {"head", Bytes(54, 0)});
    Bytes bytes = test::assembleFont(tables);
    // The inserted head is record 0. Its length stays 54 and its offset becomes the font size, so
    // the sum is size + 54. The valid head that follows would replace it, yet the font is refused,
    // so bounds are checked on each recognised record and not just on the one finally used.
    putU32(bytes, test::tableRecordOffset(0) + 8, static_cast<std::uint32_t>(bytes.size()));
    const auto font = parseFont(bytes);
    ASSERT_FALSE(font.has_value());
    EXPECT_EQ(font.error().text, invalid + "offset + length too large: " + std::to_string(bytes.size() + 54));
}

}  // namespace
}  // namespace photocap::imaging
