/*
 * Finds the short standard and daylight names of a zone from the long names Windows reports. Those
 * are looked up in the table first; if that fails, the registry's zone list is searched for the
 * key whose display names match, and the key's name is looked up instead. When neither is in the
 * table, the capitals of the long names serve, so a result is always returned.
 */
#include "platform/windows/zone_abbreviations.hpp"

#include <algorithm>
#include <optional>
#include <windows.h>

#include "platform/windows/utf16.hpp"
#include "platform/windows/zone_abbreviation_table.hpp"

namespace photocap::platform {
namespace {

// Owns an opened key and closes it at the end of its scope. A failed open leaves null, which
// callers must test through get() before use.
class RegistryKey {
public:
    RegistryKey(HKEY parent, const std::wstring& path) {
        if (::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (key_) ::RegCloseKey(key_);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::optional<std::wstring> stringValue(HKEY key, const wchar_t* name) {
    wchar_t buffer[256];
    // The size is in bytes, not characters. A value too long for the buffer fails the call and
    // counts as absent; one that fits comes back with its terminator.
    DWORD size = sizeof buffer;
    if (::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(buffer);
}

// The folder of the files that the system's own "@file.dll,-id" references name. Wine resolves
// them only when given it; Windows accepts it as well.
std::wstring systemDirectory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more means that nothing usable was written.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(buffer, length);
}

// A display name in the system's language: the resource that "MUI_Std" names, else "Std".
std::optional<std::wstring> displayName(HKEY key, const wchar_t* muiName, const wchar_t* plainName,
                                        const std::wstring& resourceFolder) {
    wchar_t buffer[256];
    DWORD size = 0;
    // An empty folder means that systemDirectory failed; null then leaves the search for the
    // resource file to the system.
    const wchar_t* folder = resourceFolder.empty() ? nullptr : resourceFolder.c_str();
    if (::RegLoadMUIStringW(key, muiName, buffer, sizeof buffer, &size, 0, folder) == ERROR_SUCCESS) {
        return std::wstring(buffer);
    }
    return stringValue(key, plainName);
}

std::optional<std::pair<std::string, std::string>> fromTable(std::string_view name) {
    const auto row = tableAbbreviations(name);
    if (!row) return std::nullopt;
    return std::pair{std::string(row->standard), std::string(row->daylight)};
}

}  // namespace

std::optional<ZoneAbbreviations> tableAbbreviations(std::string_view windowsName) {
    // The binary search needs the table sorted by windowsName in plain byte order; a row out of
    // order could be missed.
    const auto row = std::lower_bound(zoneAbbreviationTable.begin(), zoneAbbreviationTable.end(), windowsName,
                                      [](const ZoneAbbreviations& r, std::string_view n) { return r.windowsName < n; });
    // The search stops at the first name not less than the one sought, which may be a different
    // zone or the end.
    if (row == zoneAbbreviationTable.end() || row->windowsName != windowsName) return std::nullopt;
    return *row;
}

std::wstring registryZoneKey(const PeriodNames& names, void* registryRoot, std::wstring_view listKey) {
    const RegistryKey list(static_cast<HKEY>(registryRoot), std::wstring(listKey));
    if (!list.get()) return {};
    const std::wstring resourceFolder = systemDirectory();
    for (DWORD index = 0;; ++index) {
        wchar_t keyName[256];
        // The call overwrites the length with that of the name it found, so it is set anew to the
        // full buffer for each key.
        DWORD length = static_cast<DWORD>(std::size(keyName));
        const LONG status = ::RegEnumKeyExW(list.get(), index, keyName, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return {};
        if (status != ERROR_SUCCESS) continue;
        const RegistryKey zone(list.get(), keyName);
        if (!zone.get()) continue;
        // Both names must match, since zones may share one of them. A display name that could not
        // be read is an empty optional and equals no name.
        if (displayName(zone.get(), L"MUI_Std", L"Std", resourceFolder) == names.standard &&
            displayName(zone.get(), L"MUI_Dlt", L"Dlt", resourceFolder) == names.daylight) {
            return keyName;
        }
    }
}

std::string capitalLetters(std::wstring_view name) {
    std::string letters;
    for (const wchar_t c : name) {
        // "Pacific Standard Time" gives "PST". Only A to Z count, so each letter fits a char; a
        // name in a script without them gives an empty string.
        if (c >= L'A' && c <= L'Z') letters.push_back(static_cast<char>(c));
    }
    return letters;
}

std::pair<std::string, std::string> zoneAbbreviations(const PeriodNames& names, void* registryRoot,
                                                      std::wstring_view listKey) {
    // Only the standard name is looked up, as the row found carries both abbreviations. A hit here
    // spares the walk through the registry.
    if (auto row = fromTable(toUtf8(names.standard))) return *row;
    const std::wstring key = registryZoneKey(names, registryRoot, listKey);
    if (!key.empty()) {
        if (auto row = fromTable(toUtf8(key))) return *row;
    }
    return {capitalLetters(names.standard), capitalLetters(names.daylight)};
}

}  // namespace photocap::platform
