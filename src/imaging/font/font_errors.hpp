#pragma once
// Every text the TrueType parser fails with, in one table: each check of the format and each
// feature this reader does not handle. A text's {} slot takes the number or bytes of one failure.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>

#include "error.hpp"

namespace photocap::imaging {

enum class FontError : std::uint8_t {
    // The font breaks the format: "truetype: invalid TrueType format: ...".
    dataTooShort,
    badTtfVersion,
    badTtcVersion,
    badTtcFontCount,
    ttcOffsetTableTooShort,
    badTtcOffset,
    recursiveTtc,
    tableOutOfBounds,
    badHeadLength,
    badIndexToLocFormat,
    badMaxpLength,
    badHheaLength,
    badHmtxLength,
    cmapTooShort,
    badCmapOffset,
    badSegCountX2,
    badCmapFormat12Reserved,
    inconsistentCmapLength,
    kernTooShort,
    badKernTableLength,

    // Well formed, but beyond this reader: "truetype: unsupported TrueType feature: ...".
    cmapEncoding,
    cmapLanguage,
    cmapFormat,
    kernVersion,
    kernNoTables,
    kernCoverage,
};

std::unexpected<Error> fontFailure(FontError error, std::initializer_list<std::string_view> details = {});

}  // namespace photocap::imaging
