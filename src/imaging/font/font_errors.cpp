#include "imaging/font/font_errors.hpp"

#include <array>
#include <cstddef>
#include <string>

namespace photocap::imaging {
namespace {

constexpr std::string_view invalidFormat = "truetype: invalid TrueType format: ";
constexpr std::string_view unsupportedFeature = "truetype: unsupported TrueType feature: ";

struct ErrorText {
    FontError error;
    std::string_view prefix;
    std::string_view text;
};

// The one table of texts, in the order of FontError.
constexpr std::array errorTexts{
    ErrorText{FontError::dataTooShort, invalidFormat, "TTF data is too short"},
    ErrorText{FontError::badTtfVersion, invalidFormat, "bad TTF version"},
    ErrorText{FontError::badTtcVersion, invalidFormat, "bad TTC version"},
    ErrorText{FontError::badTtcFontCount, invalidFormat, "bad number of TTC fonts"},
    ErrorText{FontError::ttcOffsetTableTooShort, invalidFormat, "TTC offset table is too short"},
    ErrorText{FontError::badTtcOffset, invalidFormat, "bad TTC offset"},
    ErrorText{FontError::recursiveTtc, invalidFormat, "recursive TTC"},
    // The sum shown as a 32-bit number, as the table record holds it.
    ErrorText{FontError::tableOutOfBounds, invalidFormat, "offset + length too large: {}"},
    ErrorText{FontError::badHeadLength, invalidFormat, "bad head length: {}"},
    ErrorText{FontError::badIndexToLocFormat, invalidFormat, "bad indexToLocFormat: {}"},
    ErrorText{FontError::badMaxpLength, invalidFormat, "bad maxp length: {}"},
    ErrorText{FontError::badHheaLength, invalidFormat, "bad hhea length: {}"},
    ErrorText{FontError::badHmtxLength, invalidFormat, "bad hmtx length: {}"},
    ErrorText{FontError::cmapTooShort, invalidFormat, "cmap too short"},
    ErrorText{FontError::badCmapOffset, invalidFormat, "bad cmap offset"},
    ErrorText{FontError::badSegCountX2, invalidFormat, "bad segCountX2: {}"},
    // The subtable's first four bytes in hexadecimal.
    ErrorText{FontError::badCmapFormat12Reserved, invalidFormat, "cmap format: {}"},
    ErrorText{FontError::inconsistentCmapLength, invalidFormat, "inconsistent cmap length"},
    ErrorText{FontError::kernTooShort, invalidFormat, "kern data too short"},
    ErrorText{FontError::badKernTableLength, invalidFormat, "bad kern table length"},

    ErrorText{FontError::cmapEncoding, unsupportedFeature, "cmap encoding"},
    ErrorText{FontError::cmapLanguage, unsupportedFeature, "language: {}"},
    ErrorText{FontError::cmapFormat, unsupportedFeature, "cmap format: {}"},
    ErrorText{FontError::kernVersion, unsupportedFeature, "kern version: {}"},
    ErrorText{FontError::kernNoTables, unsupportedFeature, "kern nTables: 0"},
    ErrorText{FontError::kernCoverage, unsupportedFeature, "kern coverage: 0x{}"},
};

static_assert(listsEveryErrorInOrder(errorTexts, &ErrorText::error, FontError::kernCoverage));

}  // namespace

std::unexpected<Error> fontFailure(FontError error, std::string_view detail) {
    const ErrorText& entry = errorTexts[static_cast<std::size_t>(error)];
    return fail(std::string(entry.prefix) + fillSlots(entry.text, {detail}));
}

}  // namespace photocap::imaging
