// Where the abbreviations come from: the table by English name, a registry zone whose display
// names match, or the capital letters of the names.

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/windows/zone_abbreviation_table.hpp"
#include "platform/windows/utf16.hpp"
#include "platform/windows/zone_abbreviations.hpp"

namespace photocap::platform {
namespace {

using Pair = std::pair<std::string, std::string>;

TEST(ZoneAbbreviationTable, HoldsTheNamedZonesAndIsSortedForItsSearch) {
    const std::pair<const char*, Pair> named[] = {
        {"W. Europe Standard Time", {"CET", "CEST"}}, {"Romance Standard Time", {"CET", "CEST"}},
        {"GMT Standard Time", {"GMT", "BST"}},        {"Pacific Standard Time", {"PST", "PDT"}},
        {"Eastern Standard Time", {"EST", "EDT"}},    {"Tokyo Standard Time", {"JST", "JST"}},
        {"UTC", {"GMT", "GMT"}},                      {"Morocco Standard Time", {"+00", "+01"}},
        {"Argentina Standard Time", {"-03", "-03"}},
    };
    for (const auto& [name, expected] : named) {
        const auto row = tableAbbreviations(name);
        ASSERT_TRUE(row) << name;
        EXPECT_EQ(Pair(row->standard, row->daylight), expected) << name;
    }
    EXPECT_FALSE(tableAbbreviations("Pacific Standard Tim"));
    EXPECT_FALSE(tableAbbreviations("pacific standard time"));
    for (std::size_t i = 1; i < zoneAbbreviationTable.size(); ++i) {
        EXPECT_LT(zoneAbbreviationTable[i - 1].windowsName, zoneAbbreviationTable[i].windowsName);
    }
}

// A zone list of the test's own under HKEY_CURRENT_USER, removed again afterwards. Each test has
// a key of its own: ctest runs them as parallel processes that share one registry.
class TestZoneList : public ::testing::Test {
protected:
    const std::wstring root = L"Software\\photocap-tests\\" + testName();
    const std::wstring list = root + L"\\Time Zones";

    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str()); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str()); }

    static std::wstring testName() {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return std::wstring(name.begin(), name.end());
    }

    void addZone(const std::wstring& key, const std::vector<std::pair<std::wstring, std::wstring>>& values) {
        HKEY zone = nullptr;
        const std::wstring path = std::wstring(list) + L"\\" + key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &zone, nullptr),
                  ERROR_SUCCESS);
        for (const auto& [name, text] : values) {
            ::RegSetValueExW(zone, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        }
        ::RegCloseKey(zone);
    }
};

TEST_F(TestZoneList, LocalisedNamesFindTheirZoneThroughTheRegistry) {
    addZone(L"Other Zone", {{L"Std", L"Anderswo"}, {L"Dlt", L"Anderswo Sommer"}});
    addZone(L"W. Europe Standard Time",
            {{L"Std", L"Mitteleuropäische Zeit"}, {L"Dlt", L"Mitteleuropäische Sommerzeit"}});
    // Only the daylight name differs: not a match.
    addZone(L"GMT Standard Time", {{L"Std", L"Westeuropäische Zeit"}, {L"Dlt", L"Nicht dieselbe"}});
    const PeriodNames german{L"Mitteleuropäische Zeit", L"Mitteleuropäische Sommerzeit"};
    EXPECT_EQ(registryZoneKey(german, HKEY_CURRENT_USER, list), L"W. Europe Standard Time");
    EXPECT_EQ(zoneAbbreviations(german, HKEY_CURRENT_USER, list), Pair("CET", "CEST"));

    const PeriodNames british{L"Westeuropäische Zeit", L"Westeuropäische Sommerzeit"};
    EXPECT_EQ(registryZoneKey(british, HKEY_CURRENT_USER, list), L"");
    EXPECT_EQ(zoneAbbreviations(british, HKEY_CURRENT_USER, list), Pair("WZ", "WS"));
}

TEST_F(TestZoneList, AMatchWhoseKeyIsNotInTheTableFallsBackToTheCapitalLetters) {
    addZone(L"Private Zone", {{L"Std", L"Zeit von Kleinstadt"}, {L"Dlt", L"Sommerzeit von Kleinstadt"}});
    const PeriodNames names{L"Zeit von Kleinstadt", L"Sommerzeit von Kleinstadt"};
    EXPECT_EQ(registryZoneKey(names, HKEY_CURRENT_USER, list), L"Private Zone");
    EXPECT_EQ(zoneAbbreviations(names, HKEY_CURRENT_USER, list), Pair("ZK", "SK"));
}

// The machine's own reference to a localised text, as "@file.dll,-id", and that text read straight
// from the file's string table: the texts are the system's (wine's differ from Windows').
struct MuiText {
    std::wstring reference;
    std::wstring text;
};

MuiText machineMuiText(const wchar_t* zone, const wchar_t* value) {
    const std::wstring key = std::wstring(zoneListKey) + L"\\" + zone;
    wchar_t reference[256];
    DWORD size = sizeof reference;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value, RRF_RT_REG_SZ, nullptr, reference, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    const std::wstring_view text(reference);
    const std::size_t comma = text.rfind(L",-");
    if (!text.starts_with(L'@') || comma == std::wstring_view::npos) return {};
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    const std::wstring file = std::wstring(folder, length) + L"\\" + std::wstring(text.substr(1, comma - 1));
    const HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    wchar_t loaded[256];
    const int loadedLength = ::LoadStringW(module, std::stoi(std::wstring(text.substr(comma + 2))), loaded, 256);
    ::FreeLibrary(module);
    if (loadedLength <= 0) return {};
    return {std::wstring(text), std::wstring(loaded, static_cast<std::size_t>(loadedLength))};
}

TEST_F(TestZoneList, TheLocalisedNamesOfTheMuiValuesDecideWhereTheyCanBeRead) {
    // The reported names stand for those of a system in another language: the machine's display
    // text of W. Europe and its daylight name, neither of them a key of the table.
    const MuiText display = machineMuiText(L"W. Europe Standard Time", L"MUI_Display");
    const MuiText daylight = machineMuiText(L"W. Europe Standard Time", L"MUI_Dlt");
    ASSERT_FALSE(display.text.empty()) << "the machine's W. Europe zone has no readable MUI_Display";
    ASSERT_FALSE(daylight.text.empty()) << "the machine's W. Europe zone has no readable MUI_Dlt";
    const PeriodNames reported{display.text, daylight.text};

    // Found by its MUI values alone: its Std and Dlt are other texts.
    addZone(L"W. Europe Standard Time", {{L"MUI_Std", display.reference},
                                         {L"MUI_Dlt", daylight.reference},
                                         {L"Std", L"Mitteleuropäische Zeit"},
                                         {L"Dlt", L"Mitteleuropäische Sommerzeit"}});
    EXPECT_EQ(registryZoneKey(reported, HKEY_CURRENT_USER, list), L"W. Europe Standard Time");
    EXPECT_EQ(zoneAbbreviations(reported, HKEY_CURRENT_USER, list), Pair("CET", "CEST"));

    // MUI values that can be read outweigh Std and Dlt: these names match no zone.
    addZone(L"Another Zone", {{L"MUI_Std", daylight.reference},
                              {L"MUI_Dlt", display.reference},
                              {L"Std", L"Zeit von Kleinstadt"},
                              {L"Dlt", L"Sommerzeit von Kleinstadt"}});
    EXPECT_EQ(registryZoneKey({L"Zeit von Kleinstadt", L"Sommerzeit von Kleinstadt"}, HKEY_CURRENT_USER, list), L"");

    // MUI values that name no text (an unknown string, a missing file) fall back to Std and Dlt.
    addZone(L"Tokyo Standard Time", {{L"MUI_Std", display.reference.substr(0, display.reference.rfind(L",-")) +
                                                      L",-65000"},
                                     {L"MUI_Dlt", L"@photocap-missing.dll,-1"},
                                     {L"Std", L"Tokio Normalzeit"},
                                     {L"Dlt", L"Tokio Sommerzeit"}});
    const PeriodNames tokyo{L"Tokio Normalzeit", L"Tokio Sommerzeit"};
    EXPECT_EQ(registryZoneKey(tokyo, HKEY_CURRENT_USER, list), L"Tokyo Standard Time");
    EXPECT_EQ(zoneAbbreviations(tokyo, HKEY_CURRENT_USER, list), Pair("JST", "JST"));
}

TEST(ZoneAbbreviations, TheTableComesBeforeTheRegistry) {
    EXPECT_EQ(zoneAbbreviations({L"Tokyo Standard Time", L"Tokyo Daylight Time"}, HKEY_LOCAL_MACHINE),
              Pair("JST", "JST"));
    // No list at all: straight to the capital letters.
    EXPECT_EQ(zoneAbbreviations({L"Hora de Verano", L"Hora Estándar"}, HKEY_CURRENT_USER, L"Software\\nowhere"),
              Pair("HV", "HE"));
}

TEST(ZoneAbbreviations, CapitalLettersAreAToZOnly) {
    EXPECT_EQ(capitalLetters(L"Mitteleuropäische Zeit"), "MZ");
    EXPECT_EQ(capitalLetters(L"ÄÖÜ Zone (UTC+09:00)"), "ZUTC");
    // Nothing left: the shooting time text then shows the offset in its place.
    EXPECT_EQ(capitalLetters(L"東京 (標準時)"), "");
    EXPECT_EQ(capitalLetters(L""), "");
}

TEST(ZoneAbbreviations, TheRegistryOfTheMachineListsTheZonesOfTheTable) {
    // Wine and Windows both fill the list; every zone key it has that the table knows is found by
    // its own display names, unless an earlier zone carries the same ones. Each search reads the
    // localised names of the zones before the match, a string resource each, which makes this the
    // slowest of the Windows unit tests (some 20 s under wine).
    HKEY listKey = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(zoneListKey).c_str(), 0, KEY_READ, &listKey),
              ERROR_SUCCESS);
    wchar_t name[256];
    DWORD length = 256;
    int known = 0;
    for (DWORD i = 0; ::RegEnumKeyExW(listKey, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = 256) {
        wchar_t std[256], dlt[256];
        DWORD stdSize = sizeof std, dltSize = sizeof dlt;
        if (::RegGetValueW(listKey, name, L"Std", RRF_RT_REG_SZ, nullptr, std, &stdSize) != ERROR_SUCCESS) continue;
        if (::RegGetValueW(listKey, name, L"Dlt", RRF_RT_REG_SZ, nullptr, dlt, &dltSize) != ERROR_SUCCESS) continue;
        ++known;
        EXPECT_FALSE(registryZoneKey({std, dlt}, HKEY_LOCAL_MACHINE, zoneListKey).empty()) << toUtf8(name);
    }
    ::RegCloseKey(listKey);
    EXPECT_GT(known, 50);
}

}  // namespace
}  // namespace photocap::platform
