#pragma once
// The abbreviations of the local zone's two periods, from the names Windows reports for them:
// the table keyed by the English zone name, else the registry's list of zones searched for these
// (localised) names and that zone's key name looked up in the table, else the capital letters of
// the names.

#include <string>
#include <string_view>
#include <utility>

namespace photocap::platform {

struct PeriodNames {
    std::wstring standard;
    std::wstring daylight;
};

// The registry folder whose subkeys are the machine's time zones, under HKEY_LOCAL_MACHINE.
inline constexpr std::wstring_view zoneListKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";

// Standard and daylight abbreviation. `registryRoot` is an HKEY; tests point it elsewhere.
std::pair<std::string, std::string> zoneAbbreviations(const PeriodNames& names, void* registryRoot,
                                                      std::wstring_view listKey = zoneListKey);

// The key name of the first zone in the list whose display names ("MUI_Std"/"MUI_Dlt", else
// "Std"/"Dlt") are these names; empty when none is.
std::wstring registryZoneKey(const PeriodNames& names, void* registryRoot, std::wstring_view listKey);

// The letters A to Z of a name, in order; everything else is dropped.
std::string capitalLetters(std::wstring_view name);

}  // namespace photocap::platform
