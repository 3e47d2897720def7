#pragma once
// The standard and daylight abbreviations of each Windows zone, keyed by its English name.

#include <array>
#include <optional>
#include <string_view>

namespace photocap::platform {

struct ZoneAbbreviations {
    std::string_view windowsName;
    std::string_view standard;
    std::string_view daylight;
};

extern const std::array<ZoneAbbreviations, 139> zoneAbbreviationTable;

// The row of this English Windows zone name, if the table has one.
std::optional<ZoneAbbreviations> tableAbbreviations(std::string_view windowsName);

}  // namespace photocap::platform
